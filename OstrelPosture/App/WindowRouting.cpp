#include "App/WindowRouting.hpp"

#include <QPointer>
#include <QWidget>

#include "Calibration/ContextHintModel.hpp"

namespace ostrel {

WindowRouter::WindowRouter(Parts parts, Presenters presenters, QObject* parent)
    : QObject(parent), parts_(std::move(parts)), presenters_(std::move(presenters)) {}

WindowRouter::~WindowRouter() = default;

SettingsContext WindowRouter::settingsContext() {
    const std::optional<std::filesystem::path> support = parts_.supportFolder();
    const QPointer<WindowRouter> self(this);
    ContextHintModel* hint = parts_.contextHint();
    return SettingsContext{
        .coordinator = parts_.coordinator(),
        .dayStore = parts_.dayStore(),
        .eventsDirectory = support ? std::optional(*support / "events") : std::nullopt,
        .daysDirectory = support ? std::optional(*support / "days") : std::nullopt,
        .fixtureProfile = std::nullopt,
        .fixtureAccount = std::nullopt,
        .l3Controller = parts_.l3Controller,
        .mcpInbox = parts_.mcpInbox(),
        .session = &parts_.session(),
        .onSignIn =
            [self] {
                if (self) self->presenters_.showSignIn(self->parts_.session());
            },
        .onRecalibrate =
            [self] {
                if (self) self->openRecalibration();
            },
        .mismatch = hint ? hint->mismatch() : std::nullopt,
        .worker = &parts_.worker,
        .switchAnalyticsOff = parts_.switchAnalyticsOff,
        .defaultCameraName = {},
        .dialogs = SettingsDialogs::modal(),
    };
}

void WindowRouter::openSettings(SettingsTab tab) {
    presenters_.showSettings(parts_.settings, tab, settingsContext());
}

void WindowRouter::openDashboard() {
    if (!gathering_) gathering_ = std::make_unique<DashboardGathering>(parts_.dayStore(), parts_.worker, parts_.clock);
    auto show = [self = QPointer<WindowRouter>(this)](DashboardInputs inputs) {
        if (self) self->presenters_.showDashboard(inputs);
    };
    if (PostureCoordinator* coordinator = parts_.coordinator())
        gathering_->gather(coordinator, std::move(show));
    else
        gathering_->gather(parts_.startingUpdate, std::move(show));
}

void WindowRouter::openRecalibration() {
    PostureCoordinator* coordinator = parts_.coordinator();
    if (!coordinator) return;
    presenters_.showGuide(*coordinator, [self = QPointer<WindowRouter>(this)] {
        if (self && self->parts_.onCalibrated) self->parts_.onCalibrated();
    });
}

void WindowRouter::reopen() {
    if (QWidget* onboarding = presenters_.onboardingWindow()) {
        onboarding->show();
        onboarding->raise();
        onboarding->activateWindow();
        return;
    }
    openDashboard();
}

}  // namespace ostrel
