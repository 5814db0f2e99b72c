/*
 * Builds the window router's presenter callbacks from the application's windows. Each callback
 * binds one window controller by reference and forwards the router's arguments to it, so the
 * router shows, refreshes and updates windows without knowing their controllers.
 */
#include "App/WindowPresenters.hpp"

#include "Account/SignInWindowController.hpp"
#include "App/PostureCoordinator.hpp"
#include "Calibration/CalibrationGuideWindowController.hpp"
#include "Dashboard/DashboardWindowController.hpp"
#include "Onboarding/OnboardingWindowController.hpp"
#include "Settings/SettingsView/SettingsWindowController.hpp"

namespace ostrel {

WindowRouter::Presenters windowPresenters(AppWindows windows) {
    return {
        .showSettings = [&settings = windows.settings](AppSettings& values, SettingsTab tab,
                                                       SettingsContext context) {
            settings.show(values, tab, std::move(context));
        },
        .updateSettings =
            [&settings = windows.settings](const SettingsContext& newer) {
                // Updating passes only the newer context; the values and the tab stay as the
                // window has them.
                settings.attach(newer);
            },
        .showDashboard =
            [&dashboard = windows.dashboard](const DashboardInputs& inputs) {
                // Showing and refreshing take the same inputs; show adds a false flag that refresh
                // does not take.
                dashboard.show(inputs.update, inputs.yesterday, inputs.streakInfo, false, inputs.now);
            },
        .refreshDashboard =
            [&dashboard = windows.dashboard](const DashboardInputs& inputs) {
                dashboard.refresh(inputs.update, inputs.yesterday, inputs.streakInfo, inputs.now);
            },
        .showGuide =
            [&guide = windows.guide, preview = windows.preview](PostureCoordinator& coordinator,
                                                                std::function<void()> onCalibrated) {
                guide.show(coordinator, std::move(onCalibrated), {.preview = preview()});
            },
        .showSignIn = [&signIn = windows.signIn](SessionModel& session) { signIn.show(session, false, false); },
        .onboardingWindow = [&onboarding = windows.onboarding] { return onboarding.window(); },
    };
}

}  // namespace ostrel
