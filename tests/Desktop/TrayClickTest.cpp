// The status item on a real X desktop with an XEmbed tray (run under scripts/with-desktop). The clicks are real
// pointer input through the X server (xdotool), so the popup's pointer grab, its close on a press outside it and the
// tray's own report of the click all happen as they do for a user.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>
#include <algorithm>
#include <cstdlib>
#include <vector>
#include <xcb/xcb.h>

#include "CoordinatedPipeline.hpp"
#include "Copy/Copy.hpp"
#include "MenuBar/MenuKeys.hpp"
#include "MenuBar/StatusItemController.hpp"
#include "Onboarding/OnboardingWindowController.hpp"
#include "Popover/LivePopoverView.hpp"
#include "Settings/AppSettings.hpp"
#include "Settings/SettingsStore.hpp"
#include "TempDir.hpp"
#include "WaitUntil.hpp"
#include "XInput.hpp"

namespace ostrel::test {
namespace {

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

// Whether the X window of `upper` lies above that of `lower` in the stacking order. Both are children of the root
// here: this desktop runs no window manager that would frame them.
bool stackedAbove(const QWidget& upper, const QWidget& lower) {
    xcb_connection_t* connection = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr);
    if (!tree) return false;
    // Bottom to top.
    const xcb_window_t* children = xcb_query_tree_children(tree);
    const std::vector<xcb_window_t> order(children, children + xcb_query_tree_children_length(tree));
    std::free(tree);
    const auto upperAt = std::find(order.begin(), order.end(), static_cast<xcb_window_t>(upper.winId()));
    const auto lowerAt = std::find(order.begin(), order.end(), static_cast<xcb_window_t>(lower.winId()));
    return upperAt != order.end() && lowerAt != order.end() && upperAt > lowerAt;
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

// The icon's place once the tray has embedded it; empty when it never did.
QRect embeddedIcon(StatusItemController& item) {
    if (!waitUntil([&] { return iconEmbedded() && !item.trayIcon().geometry().isEmpty(); }, patienceMs)) return {};
    return item.trayIcon().geometry();
}

// A real click on the icon, then the popover it opened on the screen, where its pointer grab sends the next press
// anywhere to it first.
void openPopoverByClick(StatusItemController& item, const QRect& icon) {
    clickAt(icon.center());
    ASSERT_TRUE(waitUntil([] { return openPopovers() == 1; }, patienceMs)) << "the click opened no popover";
    ASSERT_TRUE(waitUntil([&] { return item.popover() && item.popover()->windowHandle()->isExposed(); }, patienceMs));
}

TEST(TrayClickTest, ClickOnTheIconWhileThePopoverIsOpenClosesItForGood) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "needs an X desktop: scripts/with-desktop";
    DesktopItem desktop;
    StatusItemController& item = desktop.item;
    const QRect icon = embeddedIcon(item);
    ASSERT_FALSE(icon.isEmpty()) << "the tray never took the icon";
    ASSERT_TRUE(QGuiApplication::primaryScreen()->geometry().contains(icon));

    ASSERT_NO_FATAL_FAILURE(openPopoverByClick(item, icon));
    EXPECT_EQ(desktop.openings, 1);
    // Beside the icon.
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

// At first launch the onboarding window opens by itself, and the user may have clicked the icon a moment before. The
// order is arranged: the popover is open when the onboarding shows. The popover stays open with the onboarding beside
// it; the user's own next click, elsewhere or on the icon, closes it as always and leaves the onboarding active.
TEST(TrayClickTest, OnboardingOpeningWhileThePopoverIsOpenComesUpBesideIt) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "needs an X desktop: scripts/with-desktop";
    enum class ClosingClick { onTheOnboarding, onTheIcon };
    for (const ClosingClick closing : {ClosingClick::onTheOnboarding, ClosingClick::onTheIcon}) {
        SCOPED_TRACE(closing == ClosingClick::onTheOnboarding ? "closed by a click on the onboarding"
                                                              : "closed by a click on the icon");
        DesktopItem desktop;
        StatusItemController& item = desktop.item;
        const QRect icon = embeddedIcon(item);
        ASSERT_FALSE(icon.isEmpty()) << "the tray never took the icon";
        ASSERT_NO_FATAL_FAILURE(openPopoverByClick(item, icon));

        TempDir dir;
        AppSettings settings{openSettingsFile(QString::fromStdString((dir.path() / "settings.ini").string()))};
        OnboardingWindowController onboarding;
        onboarding.show(OnboardingStep::privacy, *desktop.engine.coordinator, settings, {}, {.endToEnd = false});
        ASSERT_TRUE(onboarding.window());
        ASSERT_TRUE(waitUntil([&] { return onboarding.window()->windowHandle()->isExposed(); }, patienceMs));
        spinEventLoop(settleMs);
        ASSERT_EQ(openPopovers(), 1) << "the onboarding took the popover down";
        EXPECT_EQ(desktop.openings, 1);
        EXPECT_TRUE(stackedAbove(*item.popover(), *onboarding.window())) << "the onboarding covers the popover";

        clickAt(closing == ClosingClick::onTheOnboarding ? onboarding.window()->geometry().center() : icon.center());
        ASSERT_TRUE(waitUntil([] { return openPopovers() == 0; }, patienceMs)) << "the click left the popover open";
        EXPECT_TRUE(waitUntil([&] { return QApplication::activeWindow() == onboarding.window(); }, patienceMs))
            << "the onboarding did not take the keyboard once the popover had closed";
        spinEventLoop(settleMs);
        EXPECT_EQ(openPopovers(), 0) << "the closing click opened it again";
        EXPECT_EQ(desktop.openings, 1);
    }
}

// The menu's key equivalents work while the menu is open, as the keyboard's way to its items: Ctrl+, chooses
// "Settings…" and Ctrl+Q "Quit Ostrel Posture", each closing the menu as a click on the item does.
TEST(TrayClickTest, TheMenusKeysChooseItsItemsWhileItIsOpen) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "needs an X desktop: scripts/with-desktop";
    DesktopItem desktop;
    StatusItemController& item = desktop.item;
    int settingsChosen = 0;
    item.setCallbacks({.onRecalibrate = [] {}, .onDashboard = [] {}, .onSettings = [&] { ++settingsChosen; }});
    // As the composition wires them.
    new MenuKeys(item.menu());
    const QRect icon = embeddedIcon(item);
    ASSERT_FALSE(icon.isEmpty()) << "the tray never took the icon";

    struct Key {
        const char* keys;
        std::string_view item;
    };
    for (const Key key : {Key{"ctrl+comma", Copy::menuSettings}, Key{"ctrl+q", Copy::menuQuit}}) {
        SCOPED_TRACE(key.keys);
        clickAt(icon.center(), 3);
        ASSERT_TRUE(
            waitUntil([&] { return item.menu().isVisible() && item.menu().windowHandle()->isExposed(); }, patienceMs))
            << "the right click opened no menu";
        // The menu is built anew as it opens.
        QAction* chosen = nullptr;
        for (QAction* action : item.menu().actions())
            if (action->text() == QString::fromUtf8(key.item.data(), qsizetype(key.item.size()))) chosen = action;
        ASSERT_NE(chosen, nullptr);
        int choices = 0;
        QObject::connect(chosen, &QAction::triggered, chosen, [&choices] { ++choices; });
        ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("key"), QString::fromLatin1(key.keys)}));
        EXPECT_TRUE(waitUntil([&] { return choices == 1; }, patienceMs)) << "the key chose nothing";
        EXPECT_TRUE(waitUntil([&] { return !item.menu().isVisible(); }, patienceMs)) << "the menu stayed open";
    }
    EXPECT_EQ(settingsChosen, 1);
}

}  // namespace
}  // namespace ostrel::test
