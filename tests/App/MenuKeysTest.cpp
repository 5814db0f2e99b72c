// The tray menu's key equivalents in the application's windows: Ctrl+, chooses "Settings…" wherever the keyboard
// is, as the menu item does.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QtTest/QTest>
#include <functional>
#include <memory>

#include "MenuBar/MenuKeys.hpp"
#include "MenuBar/StatusItemController.hpp"
#include "ScopedOverrides.hpp"
#include "WindowRigs.hpp"

namespace ostrel::test {
namespace {

TEST(MenuKeysTest, CtrlCommaInEveryWindowChoosesSettings) {
    ScopedReducedMotion still(true);
    struct Window {
        const char* name;
        std::function<std::unique_ptr<OpenWindow>()> open;
    };
    const Window windows[] = {
        {"onboarding", opener<OnboardingWindowRig>()}, {"settings", opener<SettingsWindowRig>()},
        {"dashboard", opener<DashboardWindowRig>()},   {"guide", opener<GuideWindowRig>()},
        {"signIn", opener<SignInWindowRig>()},
    };
    StatusItemController item;
    int settingsChosen = 0;
    item.setCallbacks(
        {.onRecalibrate = [] {}, .onDashboard = [] {}, .onSettings = [&settingsChosen] { ++settingsChosen; }});
    new MenuKeys(item.menu());
    for (const Window& window : windows) {
        SCOPED_TRACE(window.name);
        const std::unique_ptr<OpenWindow> opened = window.open();
        ASSERT_TRUE(opened->window);
        opened->window->show();
        QApplication::setActiveWindow(opened->window);
        QApplication::processEvents();
        QWidget* focused = QApplication::focusWidget();
        QWidget& target = focused ? *focused : *opened->window;
        ASSERT_EQ(target.window(), opened->window.data());
        const int before = settingsChosen;
        QTest::keyClick(&target, Qt::Key_Comma, Qt::ControlModifier);
        EXPECT_EQ(settingsChosen, before + 1);
        // Another key with Ctrl chooses nothing.
        QTest::keyClick(&target, Qt::Key_Period, Qt::ControlModifier);
        EXPECT_EQ(settingsChosen, before + 1);
    }
}

}  // namespace
}  // namespace ostrel::test
