// The launched program deletes old days only on settled settings, and by the default keep period only the days
// recorded since its settings were made.
#include <gtest/gtest.h>

#include <QProcess>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "App/LaunchTracking.hpp"
#include "AppProcess.hpp"
#include "RetentionOutcome.hpp"
#include "SeededDays.hpp"
#include "TempDir.hpp"
#include "WaitUntil.hpp"

namespace ostrel::test {
namespace {

namespace fs = std::filesystem;

// A home for one launch: the settings file holding `settings`, and days planted that many days ago.
struct PlantedHome {
    PlantedHome(const std::string& settings, const std::vector<int>& daysAgo) {
        fs::create_directories(file.parent_path());
        writeAll(file, settings);
        for (int ago : daysAgo) planted.push_back(storeDayBefore(support, ago));
    }
    TempDir dir;
    fs::path file = dir / "config" / "OstrelPosture" / "OstrelPosture.ini";
    fs::path support = dir / "data" / "OstrelPosture";
    std::vector<fs::path> planted;
};

// Runs the program in `home` until it has said what came of its deletion of old days, then ends it on SIGTERM;
// returns what it said.
std::string launchUntilRetention(const PlantedHome& home) {
    AppProcess app(home.dir.path());
    watchRetention(app);
    app.start();
    const bool outcome = waitForRetention(app);
    app.process.terminate();
    EXPECT_TRUE(app.process.waitForFinished(10000));
    EXPECT_TRUE(outcome) << app.standardError();
    return app.standardError();
}

// Another program writes the settings file, which keeps every day, as the program starts: by name (truncated and
// closed, then opened again a second later and written whole), or in two pieces 1.5 s apart through one descriptor it
// holds open. Either way the launch's own read may see no settings, or settings without the keep period; the day 200
// days old stays.
TEST(RetentionProcessTest, SettingsAnotherProgramWritesAsTheProgramStartsDeleteNoDay) {
    const std::string head = "[General]\nostrel.mcpEnabled=true\nostrel.onboardingCompleted=true\n";
    const std::string rest = "ostrel.retention=forever\nostrel.unit=lb\n";
    struct Case {
        const char* what;
        // Run by sh with the file as $0, the head as $1 and the rest as $2; says "begun" once the file is as the
        // program should find it, and "written" when it is whole again.
        const char* writer;
    };
    const std::vector<Case> cases = {
        {"rewritten by name", R"(: > "$0" && echo begun && sleep 1 && printf '%s%s' "$1" "$2" > "$0" && echo written)"},
        {"written in two parts",
         R"(exec 3>"$0" && printf '%s' "$1" >&3 && echo begun && sleep 1.5 && printf '%s' "$2" >&3 && exec 3>&- &&
            echo written)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PlantedHome home(head + rest, {200});
        QProcess writer;
        writer.start("/bin/sh", {"-c", c.writer, QString::fromStdString(home.file.string()),
                                 QString::fromStdString(head), QString::fromStdString(rest)});
        ASSERT_TRUE(waitUntil([&] { return writer.canReadLine(); }, 30000));
        ASSERT_EQ(writer.readLine().toStdString(), "begun\n");
        const std::string said = launchUntilRetention(home);
        EXPECT_TRUE(fs::exists(home.planted.front())) << said;
        ASSERT_TRUE(waitUntil([&] { return writer.state() == QProcess::NotRunning; }, 30000));
        EXPECT_EQ(writer.readAllStandardOutput().toStdString(), "written\n");
    }
}

// With no keep period stored, the default deletes only the days recorded since the settings were made: one made 100
// days ago leaves a day 200 days old, and says so; one made 300 days ago does not.
TEST(RetentionProcessTest, TheDefaultKeepPeriodDeletesOnlyDaysRecordedSinceTheSettingsWereMade) {
    struct Case {
        int installedDaysAgo;
        bool keepsTheOldest;
    };
    for (const Case c : {Case{100, true}, Case{300, false}}) {
        SCOPED_TRACE(c.installedDaysAgo);
        const auto installed = std::chrono::system_clock::now() - std::chrono::hours(24 * c.installedDaysAgo);
        const std::string installedText = installedAtText(Instant(installed)).toStdString();
        const PlantedHome home("[General]\nostrel.onboardingCompleted=true\nostrel.launchedBefore=true\n"
                               "ostrel.installedAt=" + installedText + "\n",
                               {200, 95});
        const std::string said = launchUntilRetention(home);
        EXPECT_EQ(fs::exists(home.planted[0]), c.keepsTheOldest) << said;
        EXPECT_FALSE(fs::exists(home.planted[1])) << said;
        const std::string heldBack =
            "OSTREL: keeping the days before " + installedText.substr(0, 10) + " for now — they are older than the "
            "settings, made " + installedText.substr(0, 10) + ", so the keep period they were kept under is not "
            "known; choose one in Settings → Privacy & Data → \"Keep my data for\" to resume deleting old days\n";
        EXPECT_EQ(said.find(heldBack) != std::string::npos, c.keepsTheOldest) << said;
    }
}

}  // namespace
}  // namespace ostrel::test
