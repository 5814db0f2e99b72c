#pragma once
#include <functional>

#include "App/WindowRouting.hpp"

namespace ostrel {

class CalibrationGuideWindowController;
class DashboardWindowController;
class OnboardingWindowController;
class PeekPreviewController;
class SettingsWindowController;
class SignInWindowController;

// The application's window controllers, as the window routes show them.
struct AppWindows {
    SettingsWindowController& settings;
    DashboardWindowController& dashboard;
    CalibrationGuideWindowController& guide;
    SignInWindowController& signIn;
    OnboardingWindowController& onboarding;
    // The camera picture that the popover and the onboarding share, asked for at each opening of the guide; none
    // until the composition has made it.
    std::function<PeekPreviewController*()> preview = [] { return nullptr; };
};

// The routes' presenters over the real window controllers: every guide shows the shared camera picture.
WindowRouter::Presenters windowPresenters(AppWindows windows);

}  // namespace ostrel
