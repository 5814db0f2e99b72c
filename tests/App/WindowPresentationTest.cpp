// Windows presented beside the application's floating windows (the onboarding, the recalibration guide).
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include "DesignSystem/WindowPresentation.hpp"
#include "ScopedOverrides.hpp"
#include "WindowRigs.hpp"

namespace ostrel::test {
namespace {

// Settings presented while the onboarding floats on the screen is held above it; the onboarding minimised lets it
// go as the onboarding closed does, and restored it does not hold it again. Presented while the onboarding is
// minimised, it is not held at all; presented with the onboarding back on the screen, it is.
TEST(WindowPresentationTest, AWindowIsHeldAboveAFloatingOneOnlyWhileThatIsOnTheScreen) {
    ScopedReducedMotion still(true);
    Opened<OnboardingWindowRig> onboarding;
    ASSERT_TRUE(onboarding.window);
    Opened<AskedSettingsWindowRig> settings;
    ASSERT_TRUE(settings.window);
    const auto held = [&settings] { return settings.window->windowFlags().testFlag(Qt::WindowStaysOnTopHint); };
    ASSERT_TRUE(held()) << "Settings is not held above the onboarding";

    const struct {
        const char* name;
        void (*step)(QWidget& onboarding, QWidget& settings);
        bool heldAfter;
    } steps[] = {
        {"the onboarding minimised", [](QWidget& onboarding, QWidget&) { onboarding.showMinimized(); }, false},
        {"the onboarding restored", [](QWidget& onboarding, QWidget&) { onboarding.showNormal(); }, false},
        {"Settings presented again", [](QWidget&, QWidget& settings) { presentWindow(settings); }, true},
        {"the onboarding minimised again", [](QWidget& onboarding, QWidget&) { onboarding.showMinimized(); }, false},
        {"Settings presented beside the minimised onboarding",
         [](QWidget&, QWidget& settings) { presentWindow(settings); }, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.step(*onboarding.window, *settings.window);
        QApplication::processEvents();
        EXPECT_EQ(held(), step.heldAfter);
    }
}

}  // namespace
}  // namespace ostrel::test
