/*
 * Tests three ways fixtures reach the screen or disk. showFixtureScreen opens a named gallery
 * screen in the controllers held by one Hosts, and reports the window's place on standard error.
 * writeFixtureImages puts PNG files in a folder. A child process run with the OSTREL_FIXTURE
 * variables writes screenshots and settings. Each test makes one Hosts and shows several fixtures
 * in turn, so later screens open in controllers that earlier ones have already used.
 */
#include "App/FixtureDisplay.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QImage>
#include <QSettings>
#include <fstream>
#include <sstream>

#include "Account/SignInWindowController.hpp"
#include "AppProcess.hpp"
#include "Dashboard/DashboardWindowController.hpp"
#include "MenuBar/StatusItemController.hpp"
#include "Nudge/NudgePanelController.hpp"
#include "Onboarding/TeachingCardWindow.hpp"
#include "Settings/SettingsView/SettingsWindowController.hpp"
#include "TempDir.hpp"

namespace ostrel::test {
namespace {

// The application's own fixture lines of a stretch of standard error (Qt's platform notes left out).
std::string fixtureLines(const std::string& captured) {
    // getline splits on newlines, and each kept line gets its newline back, so a single report
    // compares equal to "…\n" and no report at all gives "".
    std::string lines;
    std::istringstream in(captured);
    for (std::string line; std::getline(in, line);)
        if (line.starts_with("OSTREL_FIXTURE")) lines += line + "\n";
    return lines;
}

// The delegate's hosts of a fixture run.
struct Hosts {
    // The controllers stay alive across every show() call of a test, and the assertions read them
    // back after each call.
    StatusItemController statusItem;
    NudgePanelController nudgePanel;
    SettingsWindowController settingsWindow;
    SignInWindowController signInWindow;
    // These stay empty until showFixtureScreen fills them; the tests check them only after the
    // dashboard fixture has been shown.
    std::unique_ptr<DashboardWindowController> dashboardFixture;
    std::unique_ptr<TeachingCardWindow> teachingCardFixture;
    // A QPointer becomes null if the onboarding window is destroyed, so ASSERT_TRUE on it also
    // checks that the window still exists.
    QPointer<QWidget> fixtureOnboardingWindow;
    QObject keeper;

    // The fixture code writes into these fields, such as the unique_ptrs and the QPointer, and the
    // tests then read the same fields.
    FixtureHosts hosts() {
        return {statusItem,       nudgePanel,          settingsWindow,          signInWindow,
                dashboardFixture, teachingCardFixture, fixtureOnboardingWindow, keeper};
    }
    // Capture starts before the screen is built, so every report from showFixtureScreen lands in
    // the returned text. The optional is dereferenced without a check, so only listed fixture
    // names may be passed.
    std::string show(std::string_view name) {
        testing::internal::CaptureStderr();
        showFixtureScreen(*fixtureScreen(name, SystemClock::shared().now(), SystemCalendar::shared()), hosts());
        return fixtureLines(testing::internal::GetCapturedStderr());
    }
};

TEST(FixtureDisplay, PopoverAndOnboardingReportTheirPlace) {
    Hosts h;
    EXPECT_EQ(h.show("popover-watch"), "OSTREL_FIXTURE: window at (200.0, 140.0, 340.0, 600.0)\n");
    ASSERT_NE(h.statusItem.fixtureWindow(), nullptr);
    EXPECT_TRUE(h.statusItem.fixtureWindow()->isVisible());

    // The same Hosts is reused, so the status item's popover from the first show is still present
    // while onboarding opens.
    EXPECT_EQ(h.show("ob-2-denied"), "OSTREL_FIXTURE: window at (200.0, 140.0, 620.0, 540.0)\n");
    ASSERT_TRUE(h.fixtureOnboardingWindow);
    EXPECT_TRUE(h.fixtureOnboardingWindow->isVisible());
    EXPECT_TRUE(h.fixtureOnboardingWindow->windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    // The peek reports nothing.
    EXPECT_EQ(h.show("peek"), "");
}

TEST(FixtureDisplay, RealWindowsOpenAtTheFixturePlace) {
    Hosts h;
    h.show("dashboard");
    ASSERT_TRUE(h.dashboardFixture && h.dashboardFixture->window());
    EXPECT_TRUE(h.dashboardFixture->window()->isVisible());
    h.show("l2-agent");
    ASSERT_NE(h.nudgePanel.panel(), nullptr);
    EXPECT_TRUE(h.nudgePanel.panel()->isVisible());
    h.show("create-account");
    ASSERT_NE(h.signInWindow.window(), nullptr);
    EXPECT_TRUE(h.signInWindow.window()->isVisible());
}

TEST(FixtureDisplay, ImagesAreWrittenPrivateAndReplaceALinkWithoutFollowingIt) {
    TempDir dir;
    const auto folder = dir.path() / "shots";
    std::filesystem::create_directories(folder);
    const auto elsewhere = dir.path() / "elsewhere.txt";
    std::ofstream(elsewhere) << "keep";
    // The file the writer must produce already exists as a symlink to another file, so following
    // the link would overwrite "keep".
    std::filesystem::create_symlink(elsewhere, folder / "peek.png");
    QImage image(4, 3, QImage::Format_ARGB32);
    image.fill(Qt::red);

    ASSERT_TRUE(writeFixtureImages(folder, {{"peek.png", image}}).ok());
    EXPECT_FALSE(std::filesystem::is_symlink(folder / "peek.png"));
    // Pixel (1, 1) lies inside the 4×3 image, which proves that the PNG read back holds the
    // written content.
    EXPECT_EQ(QImage(QString::fromStdString((folder / "peek.png").string())).pixelColor(1, 1), QColor(Qt::red));
    struct stat info {};
    ASSERT_EQ(::stat((folder / "peek.png").c_str(), &info), 0);
    // Masking with 0777 drops the file-type bits, leaving only the owner, group and other
    // permissions, which must be owner read/write only.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    std::ifstream kept(elsewhere);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep");
}

// A screenshot run of the program: the screen as a PNG, then exit 0; its settings changes are stored.
TEST(FixtureDisplay, ProgramWritesTheScreenAndStoresItsSettings) {
    TempDir root;
    const auto shots = root.path() / "shots";
    // The teaching card is a frameless tool window; its image is the card as it lays itself out.
    TeachingCardWindow card;
    card.show(true);
    const QSize cardSize = card.window()->size();
    // The card's size is taken from an in-process copy before the child runs, so the expected PNG
    // size follows the card's own layout.
    delete card.window();
    const struct {
        const char* name;
        std::vector<std::pair<std::string, QSize>> files;
        int exitCode;
    } runs[] = {
        {"settings-general", {{"settings-general.png", QSize(720, 470)}}, 0},
        {"menubar-watch", {{"menubar-watch-22.png", QSize(22, 22)}, {"menubar-watch-48.png", QSize(48, 48)}}, 0},
        {"teaching-card", {{"teaching-card.png", cardSize}}, 0},
        {"Settings-General", {}, 1},
    };
    // The last run uses a wrongly capitalised name: fixture names are case-sensitive, so the
    // program exits 1 and no files are listed to check.
    for (const auto& run : runs) {
        SCOPED_TRACE(run.name);
        AppProcess app(root.path());
        app.env.insert("OSTREL_FIXTURE", run.name);
        app.env.insert("OSTREL_FIXTURE_PNG", QString::fromStdString(shots.string()));
        app.start();
        // The child gets 20 s; a timeout fails the whole test, not just this run.
        ASSERT_TRUE(app.process.waitForFinished(20000));
        EXPECT_EQ(app.process.exitCode(), run.exitCode) << app.standardError();
        for (const auto& [file, size] : run.files) {
            const QImage image(QString::fromStdString((shots / file).string()));
            EXPECT_EQ(image.size(), size) << file;
        }
    }
    // The settings file sits under the temp root's config folder, so every run writes to the same
    // file; launchAtLogin being true is the value the settings-general fixture carries.
    QSettings stored(QString::fromStdString((root.path() / "config").string()) + "/OstrelPosture/OstrelPosture.ini",
                     QSettings::IniFormat);
    EXPECT_TRUE(stored.value("ostrel.launchAtLogin").toBool());
}

}  // namespace
}  // namespace ostrel::test
