// A window held above the application's floating windows, on a desktop as users have it (run under
// scripts/with-desktop --window-manager): openbox minimises and restores the floating one as its title bar's
// buttons and the task list do.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <QWindow>

#include "ManagedWindows.hpp"
#include "WaitUntil.hpp"
#include "WindowRigs.hpp"
#include "XInput.hpp"

namespace ostrel::test {
namespace {

// Settings opened over the onboarding is kept above other programs' windows while the onboarding is on the screen;
// the onboarding minimised, Settings is an ordinary window again, and stays one when the onboarding comes back.
TEST(FloatingWindowsTest, AWindowHeldAboveTheOnboardingIsLetGoWhenTheOnboardingIsMinimised) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "needs an X desktop: scripts/with-desktop";
    Opened<OnboardingWindowRig> onboarding;
    ASSERT_TRUE(waitUntil([&] { return onboarding.window->windowHandle()->isExposed(); }, patienceMs));
    Opened<AskedSettingsWindowRig> settings;
    ASSERT_TRUE(waitUntil([&] { return keptAbove(windowOf(*settings.window)); }, patienceMs))
        << "Settings is not held above the onboarding";

    const QString onboardingWindow = QString::number(windowOf(*onboarding.window));
    ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("windowminimize"), onboardingWindow}));
    ASSERT_TRUE(waitUntil([&] { return onboarding.window->isMinimized(); }, patienceMs))
        << "the window manager did not minimise the onboarding";
    EXPECT_TRUE(waitUntil([&] { return !keptAbove(windowOf(*settings.window)); }, patienceMs))
        << "Settings stays above other programs' windows with the onboarding minimised";

    ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("windowactivate"), onboardingWindow}));
    ASSERT_TRUE(waitUntil([&] { return !onboarding.window->isMinimized() && keyboardFocus() == windowOf(*onboarding.window); },
                          patienceMs))
        << "the onboarding did not come back";
    // A round trip: the window manager has acted on whatever the application asked as the onboarding came back.
    QGuiApplication::sync();
    EXPECT_FALSE(keptAbove(windowOf(*settings.window))) << "Settings was held above again";
}

}  // namespace
}  // namespace ostrel::test
