// The status item on a real X desktop with an XEmbed tray (run under scripts/with-desktop). The clicks are real
// pointer input through the X server (xdotool), so the popup's pointer grab, its close on a press outside it and the
// tray's own report of the click all happen as they do for a user.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdlib>

#include "CoordinatedPipeline.hpp"
#include "MenuBar/StatusItemController.hpp"
#include "Popover/LivePopoverView.hpp"
#include "WaitUntil.hpp"

namespace ostrel::test {
namespace {

// Generous: a loaded two-core machine may take a while to map a window or start a process.
constexpr int patienceMs = 20000;
// How far from the icon the popover's near edge may be.
constexpr int besideIconPx = 12;
// Long enough for a reopening set off by the closing click to have shown.
constexpr int settleMs = 1000;

// The visible top-level popovers, found as a user's desktop would see them: by window, not through the item.
int openPopovers() {
    int open = 0;
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == QStringLiteral("statusPopover") && window->isVisible()) ++open;
    }
    return open;
}

// Qt's XEmbed tray icon is a top-level widget of its own (Qt's private QSystemTrayIconSys). Qt maps its window only
// once the tray has embedded it, and until then reports the icon at the screen's origin.
bool iconEmbedded() {
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        if (window->inherits("QSystemTrayIconSys"))
            return window->windowHandle() && window->windowHandle()->isExposed();
    }
    return false;
}

// A left click at a point of the screen, synthesised by the X server as a mouse's would be. The event loop keeps
// turning while xdotool runs, so the events it causes are handled as they arrive.
void clickAt(const QPoint& point) {
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"),
                  {QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y()),
                   QStringLiteral("click"), QStringLiteral("1")});
    ASSERT_TRUE(xdotool.waitForStarted(patienceMs)) << "xdotool: " << xdotool.errorString().toStdString();
    ASSERT_TRUE(waitUntil([&] { return xdotool.state() == QProcess::NotRunning; }, patienceMs));
    ASSERT_EQ(xdotool.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(xdotool.exitCode(), 0) << xdotool.readAllStandardError().toStdString();
}

// The item as the application makes it (the process's own timers) with the live popover over a coordinator; counts
// the popovers it builds. Its clock moves only when the test moves it: the item takes a click on the icon that comes
// within a short time of the popover's closing for the click that closed it, and a loaded machine may take longer
// than that to hand the tray's report of one real click to the item.
struct DesktopItem {
    DesktopItem() {
        item.setCoordinator(&*engine.coordinator);
        item.setPopoverContent([this](QWidget* parent) -> QWidget* {
            ++openings;
            return new LivePopoverView({.coordinator = &*engine.coordinator}, parent);
        });
        item.observeLatest();
    }

    CoordinatedPipeline engine;
    FakeClock clock;
    StatusItemController item{QtTimerFactory::shared(), clock};
    int openings = 0;
};

TEST(TrayClickTest, ClickOnTheIconWhileThePopoverIsOpenClosesItForGood) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "needs an X desktop: scripts/with-desktop";
    DesktopItem desktop;
    StatusItemController& item = desktop.item;
    ASSERT_TRUE(waitUntil([&] { return iconEmbedded() && !item.trayIcon().geometry().isEmpty(); }, patienceMs))
        << "the tray never took the icon";
    const QRect icon = item.trayIcon().geometry();
    ASSERT_TRUE(QGuiApplication::primaryScreen()->geometry().contains(icon));

    clickAt(icon.center());
    ASSERT_TRUE(waitUntil([] { return openPopovers() == 1; }, patienceMs)) << "the first click opened no popover";
    EXPECT_EQ(desktop.openings, 1);
    // On the screen, where its pointer grab sends the next press anywhere to it first, and beside the icon.
    ASSERT_TRUE(waitUntil([&] { return item.popover() && item.popover()->windowHandle()->isExposed(); }, patienceMs));
    const QRect popover = item.popover()->geometry();
    EXPECT_TRUE(popover.left() <= icon.center().x() && icon.center().x() <= popover.right());
    EXPECT_LT(std::min(std::abs(popover.top() - icon.bottom()), std::abs(icon.top() - popover.bottom())), besideIconPx)
        << "popover at " << popover.y() << ", icon at " << icon.y();

    clickAt(icon.center());
    ASSERT_TRUE(waitUntil([] { return openPopovers() == 0; }, patienceMs)) << "the second click left it open";
    spinEventLoop(settleMs);
    EXPECT_EQ(openPopovers(), 0) << "the closing click opened it again";
    EXPECT_EQ(desktop.openings, 1);

    // The closing click is long past: the next one opens a fresh popover.
    desktop.clock.advance(60);
    clickAt(icon.center());
    ASSERT_TRUE(waitUntil([] { return openPopovers() == 1; }, patienceMs)) << "the third click opened no popover";
    EXPECT_EQ(desktop.openings, 2);
}

}  // namespace
}  // namespace ostrel::test
