#pragma once
// The application's windows as their controllers open them, each over parts of its own, for tests that work a
// window as the user meets it: the onboarding, the recalibration guide, settings, sign-in and the dashboard.
#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "Account/SessionModel.hpp"
#include "Account/SignInWindowController.hpp"
#include "Calibration/CalibrationGuideWindowController.hpp"
#include "Dashboard/DashboardFixtures.hpp"
#include "Dashboard/DashboardWindowController.hpp"
#include "DesignSystem/ManualTimers.hpp"
#include "FakeAuthService.hpp"
#include "Onboarding/OnboardingModel.hpp"
#include "Onboarding/OnboardingWindowController.hpp"
#include "Settings/SettingsView/SettingsWindowController.hpp"
#include "SettingsRig.hpp"
#include "TempDir.hpp"

namespace ostrel::test {

// Shows `window` and makes it the active window, as a click on it does.
inline void activate(QWidget& window) {
    window.show();
    QApplication::setActiveWindow(&window);
    QApplication::processEvents();
}

// A window as its controller opens it.
struct OpenWindow {
    virtual ~OpenWindow() = default;
    QPointer<QWidget> window;
};

// The window `Rig` opens; it is closed before what it was opened over goes.
template <typename Rig>
struct Opened final : OpenWindow {
    Opened() { window = rig.open(); }
    ~Opened() override {
        if (window) window->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    Rig rig;
};

template <typename Rig>
std::function<std::unique_ptr<OpenWindow>()> opener() {
    return [] { return std::make_unique<Opened<Rig>>(); };
}

struct OnboardingWindowRig {
    QWidget* open() {
        window.reset(OnboardingWindowController::openWindow(
            std::make_unique<OnboardingModel>(OnboardingStep::privacy,
                                              OnboardingModel::Dependencies{.timers = &timers, .unit = WeightUnit::kg}),
            settings, true));
        return window.get();
    }
    TempDir dir;
    AppSettings settings{openSettingsFile(QString::fromStdString((dir.path() / "settings.ini").string()))};
    FakeClock clock;
    ManualTimerFactory timers{clock};
    std::unique_ptr<QWidget> window;
};

struct GuideWindowRig {
    QWidget* open() {
        controller.show(nullptr, [] {}, {.timers = &timers, .fixtureAnchor = true});
        return controller.window();
    }
    FakeClock clock;
    ManualTimerFactory timers{clock};
    CalibrationGuideWindowController controller;
};

// Settings opened on `tab`, as the application opens it from the status menu (General) or elsewhere; at the
// screenshots' fixed place, where it floats above other windows, unless `asked`: then as the user's Ctrl+, or the
// tray menu opens it, an ordinary window.
template <SettingsTab tab = SettingsTab::account, bool asked = false>
struct SettingsWindowRigOn {
    QWidget* open() {
        rig.context.session = &session;
        controller.show(rig.settings, tab, rig.context, !asked);
        return controller.window();
    }
    SessionModel session{std::make_unique<FakeAuthService>()};
    SettingsRig rig;
    SettingsWindowController controller;
};
using SettingsWindowRig = SettingsWindowRigOn<>;
using AskedSettingsWindowRig = SettingsWindowRigOn<SettingsTab::general, true>;

struct SignInWindowRig {
    QWidget* open() {
        controller.show(session, false, true);
        return controller.window();
    }
    SessionModel session{std::make_unique<FakeAuthService>()};
    SignInWindowController controller;
};

struct DashboardWindowRig {
    QWidget* open() {
        controller.show(DashboardFixtures::dashboard(SystemCalendar::shared()), DashboardFixtures::yesterday(),
                        DashboardFixtures::fixtureStreak, true,
                        instantFromUnixSeconds(DashboardFixtures::fixtureNowUnixS));
        return controller.window();
    }
    DashboardWindowController controller;
};

}  // namespace ostrel::test
