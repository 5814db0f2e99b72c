// The application as a whole process: the smoke check, an end-to-end launch and its window names on a desktop.
#include <gtest/gtest.h>

#include <QStringList>
#include <filesystem>
#include <string>

#include "AppProcess.hpp"
#include "TempDir.hpp"

namespace ostrel::test {
namespace {

namespace fs = std::filesystem;

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Starts `script` on a private desktop, the program's path as its first argument.
void startOnDesktop(AppProcess& app, const QString& script) {
    app.process.setProgram(QStringLiteral(OSTREL_SOURCE_DIR "/scripts/with-desktop"));
    app.process.setArguments(
        {QStringLiteral("sh"), QStringLiteral("-c"), script, QStringLiteral("sh"), QStringLiteral(OSTREL_APP_BINARY)});
    app.start();
}

TEST(AppProcessTest, SmokeCheckWithoutATrayReportsTheItemMissing) {
    TempDir dir;
    AppProcess app(dir.path());
    app.env.insert("OSTREL_TEST", "1");
    app.env.insert("OSTREL_SMOKE", "1");
    app.start();
    ASSERT_TRUE(app.process.waitForFinished(10000));
    EXPECT_EQ(app.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.process.exitCode(), 1);
    EXPECT_TRUE(contains(app.standardError(), "OSTREL_SMOKE: statusItem MISSING\n")) << app.standardError();
}

TEST(AppProcessTest, SmokeCheckOnADesktopWithATrayFindsTheItem) {
    TempDir dir;
    AppProcess app(dir.path());
    app.env.insert("OSTREL_TEST", "1");
    app.env.insert("OSTREL_SMOKE", "1");
    app.process.setArguments({QStringLiteral(OSTREL_APP_BINARY)});
    app.process.setProgram(QStringLiteral(OSTREL_SOURCE_DIR "/scripts/with-desktop"));
    app.start();
    ASSERT_TRUE(app.process.waitForFinished(15000));
    EXPECT_EQ(app.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.process.exitCode(), 0) << app.standardError();
    EXPECT_TRUE(contains(app.standardError(), "OSTREL_SMOKE: statusItem OK\n")) << app.standardError();
}

// Window names as the desktop shows them: a titled window carries the product's name after its own title, and a
// window or dialog without a title of its own reads the product's name, never the program's file name.
TEST(AppProcessTest, WindowNamesOnTheDesktopCarryTheProductsName) {
    TempDir dir;
    AppProcess app(dir.path());
    app.env.insert("OSTREL_TEST", "1");
    app.env.insert("OSTREL_FIXTURE", "settings-general");
    // On the private desktop: start the program, wait for its settings window, then name every window it shows.
    const QString script = QStringLiteral(
        "\"$1\" & app=$!\n"
        "timeout 20 xdotool search --sync --onlyvisible --name '^Settings' >/dev/null; found=$?\n"
        "[ $found -eq 0 ] && xdotool search --all --onlyvisible --pid \"$app\" --name '' getwindowname %@\n"
        "kill \"$app\"; wait \"$app\"\n"
        "exit $found\n");
    startOnDesktop(app, script);
    ASSERT_TRUE(app.process.waitForFinished(40000)) << app.standardError();
    ASSERT_EQ(app.process.exitCode(), 0) << "no settings window appeared\n" << app.standardError();
    const QStringList names =
        QString::fromUtf8(app.process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_TRUE(names.contains(QStringLiteral("Settings \u2014 Ostrel Posture"))) << names.join(" | ").toStdString();
    EXPECT_FALSE(names.contains(QStringLiteral("OstrelPosture"))) << names.join(" | ").toStdString();
}

// The tray menu's keys on a desktop, in the application's own windows: at first launch the onboarding opens and
// takes the keyboard; Ctrl+, there opens Settings, and Ctrl+Q in Settings quits the application as the menu's item
// does.
TEST(AppProcessTest, MenuKeysOpenSettingsAndQuitFromTheWindows) {
    TempDir dir;
    AppProcess app(dir.path());
    app.env.insert("OSTREL_TEST", "1");
    // Each step waits for the window that should have the keyboard; a step that fails ends the script with its
    // own code.
    const QString script = QStringLiteral(
        "focused() { timeout 20 sh -c 'until [ \"$(xdotool getwindowfocus getwindowname 2>/dev/null)\" = \"$0\" ]; "
        "do sleep 0.1; done' \"$1\"; }\n"
        "\"$1\" & app=$!\n"
        "focused 'Ostrel Posture' || { kill \"$app\"; exit 3; }\n"
        "xdotool key ctrl+comma\n"
        "focused 'Settings \u2014 Ostrel Posture' || { kill \"$app\"; exit 4; }\n"
        "xdotool key ctrl+q\n"
        "timeout 20 sh -c 'while kill -0 \"$0\" 2>/dev/null; do sleep 0.1; done' \"$app\" ||\n"
        "  { kill \"$app\"; exit 5; }\n"
        "wait \"$app\"\n");
    startOnDesktop(app, script);
    ASSERT_TRUE(app.process.waitForFinished(90000)) << app.standardError();
    const int code = app.process.exitCode();
    const char* step = code == 3   ? "the onboarding never had the keyboard"
                       : code == 4 ? "Ctrl+, opened no settings window"
                       : code == 5 ? "Ctrl+Q did not quit"
                                   : "the application's own exit code";
    EXPECT_EQ(code, 0) << step << "\n" << app.standardError();
}

// Everything the application keeps, and things it does not know, as a previous run might have left them.
struct SeededSupport {
    explicit SeededSupport(const fs::path& support) : folder(support) {
        for (const char* sub : {"days", "events", "model-cache", "mcp", "diagnostics"})
            fs::create_directories(folder / sub);
        writeAll(folder / "device-id", "SEEDED-DEVICE");
        writeAll(folder / "calibration.json", "{}");
        writeAll(folder / "auto-baseline-pool.json", "[]");
        writeAll(folder / "days" / "2020-01-01.json", "{}");
        writeAll(folder / "events" / "events.jsonl", "seeded event\n");
        writeAll(folder / "model-cache" / "seeded.mlmodelc", "cache");
        writeAll(folder / "mcp" / "audit.jsonl", "seeded audit\n");
        writeAll(folder / "diagnostics" / "seeded-notes.txt", "notes");
        writeAll(folder / "notes.txt", "the user's own");
    }
    fs::path folder;
};

TEST(AppProcessTest, EndToEndLaunchForgetsWhatTheApplicationKeptAndNothingElse) {
    TempDir dir;
    AppProcess app(dir.path());
    const fs::path support = dir / "data" / "OstrelPosture";
    SeededSupport seeded(support);
    const fs::path settingsFile = dir / "config" / "OstrelPosture" / "OstrelPosture.ini";
    fs::create_directories(settingsFile.parent_path());
    writeAll(settingsFile,
             "[General]\n"
             "ostrel.onboardingCompleted=true\n"
             "ostrel.unit=lb\n"
             "ostrel.nudgesOptIn=true\n"
             "ostrel.teachingCardShown=true\n"
             "ostrel.menuBarNumber=load\n"
             "ostrel.mcpEnabled=true\n");

    app.env.insert("OSTREL_E2E", "1");
    app.start();
    ASSERT_TRUE(waitUntil([&] { return contains(app.standardError(), "OSTREL: no model — simulated engine\n"); }))
        << app.standardError();
    EXPECT_EQ(app.process.state(), QProcess::Running);

    const std::string settings = readAll(settingsFile);
    for (const char* gone :
         {"ostrel.onboardingCompleted=", "ostrel.unit=", "ostrel.nudgesOptIn=", "ostrel.teachingCardShown="}) {
        EXPECT_FALSE(contains(settings, gone)) << gone << " in\n" << settings;
    }
    EXPECT_TRUE(contains(settings, "ostrel.menuBarNumber=load\n")) << settings;
    EXPECT_TRUE(contains(settings, "ostrel.mcpEnabled=true\n")) << settings;

    // The run made a new identity and event log; everything else the application kept is gone.
    EXPECT_NE(readAll(support / "device-id"), "SEEDED-DEVICE");
    // The event log is written on the telemetry thread, which may come after the engine's line.
    const fs::path events = support / "events" / "events.jsonl";
    EXPECT_TRUE(waitUntil([&] { return fs::exists(events) && fs::file_size(events) > 0; })) << "no event log";
    EXPECT_FALSE(contains(readAll(events), "seeded event"));
    for (const char* gone : {"calibration.json", "auto-baseline-pool.json", "days/2020-01-01.json",
                             "model-cache/seeded.mlmodelc", "mcp/audit.jsonl", "diagnostics/seeded-notes.txt"}) {
        EXPECT_FALSE(fs::exists(support / gone)) << gone;
    }
    EXPECT_EQ(readAll(support / "notes.txt"), "the user's own");
}

}  // namespace
}  // namespace ostrel::test
