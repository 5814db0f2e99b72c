/*
 * Checks the tray placement helpers against tables of inputs. They cover where a popup lands
 * beside a tray anchor and inside its screen, when a tray icon counts as installed, and whether
 * watcher entries name a given process. They also cover where a fixture window sits and how its
 * geometry prints. Each table loop wraps its check in SCOPED_TRACE so a failure names its row.
 */
#include <gtest/gtest.h>

#include "MenuBar/TrayPlacement.hpp"

namespace ostrel::test {
namespace {

// The expected origins put x at the anchor's centre less half the 340 px width, and y 4 px below
// the anchor or 4 px plus the height above its top, then clamp to the screen. For the top panel,
// QRect(1000,0,24,24).center() is (1011,11), so x = 1011 − 170 = 841 and y = 24 + 4 = 28. The
// cursor point gives 500 − 170 = 330 and 301 + 4 = 305. The bottom panel gives 1056 − 4 − 220.
TEST(TrayPlacementTest, PopupGoesUnderTheAnchorOrAboveItClampedToTheScreen) {
    const QRect screen(0, 0, 1920, 1080);
    const QSize size(340, 220);
    const struct {
        const char* name;
        QRect anchor;
        QPoint expected;
    } cases[] = {
        {"top panel, centred under the icon", QRect(1000, 0, 24, 24), QPoint(841, 28)},
        {"bottom panel, above the icon", QRect(1000, 1056, 24, 24), QPoint(841, 1052 - 220)},
        {"right edge, pulled in", QRect(1900, 0, 20, 24), QPoint(1920 - 340, 28)},
        {"left edge, pulled in", QRect(0, 0, 20, 24), QPoint(0, 28)},
        {"cursor point", QRect(500, 300, 1, 1), QPoint(330, 305)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(popupOrigin(c.anchor, size, screen), c.expected);
    }
    // A second screen to the right: clamping uses that screen's area.
    EXPECT_EQ(popupOrigin(QRect(3830, 0, 20, 24), size, QRect(1920, 0, 1920, 1080)), QPoint(3840 - 340, 28));
    // Larger than the area: the top-left corner stays on the screen.
    EXPECT_EQ(popupOrigin(QRect(100, 0, 20, 24), QSize(400, 300), QRect(0, 0, 300, 200)), QPoint(0, 0));
}

// The rows also fix how often the watcher callback runs: only the empty-geometry rows ask it, once
// each, and a geometry off every screen is refused without asking.
TEST(TrayPlacementTest, InstalledNeedsTrayVisibleIconAndAScreenOrTheWatcher) {
    const QList<QRect> screens{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
    int watcherAsked = 0;
    // Builds a callback that returns a fixed answer and counts its calls in watcherAsked, which is
    // reset before each row.
    const auto watcher = [&watcherAsked](bool answer) {
        return [&watcherAsked, answer] {
            ++watcherAsked;
            return answer;
        };
    };
    const struct {
        const char* name;
        bool tray;
        bool visible;
        QRect geometry;
        bool watcherAnswer;
        bool expected;
        int watcherCalls;
    } cases[] = {
        {"no tray", false, true, QRect(10, 0, 24, 24), true, false, 0},
        {"hidden icon", true, false, QRect(10, 0, 24, 24), true, false, 0},
        {"on the first screen", true, true, QRect(10, 0, 24, 24), false, true, 0},
        {"on the second screen", true, true, QRect(2000, 0, 24, 24), false, true, 0},
        {"off every screen", true, true, QRect(-100, -100, 24, 24), true, false, 0},
        {"no geometry, listed", true, true, QRect(), true, true, 1},
        {"no geometry, not listed", true, true, QRect(), false, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        watcherAsked = 0;
        EXPECT_EQ(trayIconInstalled(c.tray, c.visible, c.geometry, screens, watcher(c.watcherAnswer)), c.expected);
        EXPECT_EQ(watcherAsked, c.watcherCalls);
    }
}

// An entry matches either by the process id in a StatusNotifierItem name, taken as a whole token
// so 42420 is not 4242, or by resolving its leading bus name through ownerPid. Resolving keeps
// :1.70 apart from :1.7, and an unresolved or empty bus name before the slash is not ours.
TEST(TrayPlacementTest, WatcherEntriesMatchOurProcessOnly) {
    // The bus's owners: ":1.7" is a connection of process 4242, ":1.70" of another; other names have none.
    const auto ownerPid = [](const QString& busName) -> std::optional<qint64> {
        if (busName == ":1.7") return 4242;
        if (busName == ":1.70") return 77;
        return std::nullopt;
    };
    const struct {
        QStringList entries;
        bool ours;
    } cases[] = {
        {{"org.kde.StatusNotifierItem-4242-1"}, true},
        {{"x/y", "org.kde.StatusNotifierItem-4242-3/StatusNotifierItem"}, true},
        {{":1.7/StatusNotifierItem"}, true},
        {{":1.7/org/ayatana/NotificationItem/x"}, true},
        {{"org.kde.StatusNotifierItem-42420-1"}, false},
        {{":1.70/StatusNotifierItem"}, false},
        {{":1.8/StatusNotifierItem"}, false},
        {{}, false},
        {{"/StatusNotifierItem"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entries.join(", ").toStdString());
        EXPECT_EQ(watcherEntriesListProcess(c.entries, 4242, ownerPid), c.ours);
    }
}

// The window sits 200 px right and 140 px below the first listed screen's top-left, even when a
// later screen lies above it: (0,300) gives (200,440). With no screens it uses (200,140). The text
// prints each value with one decimal, negatives included.
TEST(TrayPlacementTest, FixtureWindowSitsBelowTheFirstScreensTopAndPrintsItsGeometry) {
    EXPECT_EQ(fixtureWindowGeometry(QSize(340, 600), {QRect(0, 0, 1920, 1080)}), QRect(200, 140, 340, 600));
    EXPECT_EQ(fixtureWindowGeometry(QSize(340, 600), {QRect(0, 300, 1920, 1080), QRect(0, 0, 800, 300)}),
              QRect(200, 440, 340, 600));
    EXPECT_EQ(fixtureWindowGeometry(QSize(620, 540), {}), QRect(200, 140, 620, 540));
    EXPECT_EQ(fixtureWindowText(QRect(200, 140, 340, 600)), "window at (200.0, 140.0, 340.0, 600.0)");
    EXPECT_EQ(fixtureWindowText(QRect(-5, 0, 1, 2)), "window at (-5.0, 0.0, 1.0, 2.0)");
}

}  // namespace
}  // namespace ostrel::test
