/*
 * Builds the onboarding model over the engine gateway and the optional inputs, gives it to a new
 * onboarding view inside a hosting window, and keeps a guarded pointer to that window. The window
 * owns the view, and the view owns the model through Qt parenting. The model's finish and
 * finish-later callbacks close the window through a guarded pointer to the controller, so a
 * callback that fires after the controller is gone still runs the caller's part but closes
 * nothing. Closing clears the pointer first, then closes the window and defers its deletion.
 */
#include "Onboarding/OnboardingWindowController.hpp"

#include <fmt/format.h>

#include "App/LaunchMode.hpp"
#include "Calibration/CalibrationParts.hpp"
#include "DesignSystem/CardHostingView.hpp"
#include "DesignSystem/WindowPresentation.hpp"
#include "Foundation/Diagnose.hpp"
#include "Foundation/Numbers.hpp"
#include "Onboarding/CameraAccess.hpp"
#include "Onboarding/OnboardingModel.hpp"
#include "Onboarding/OnboardingView.hpp"
#include "Popover/PeekPreviewController.hpp"

namespace ostrel {

OnboardingWindowController::OnboardingWindowController(QObject* parent) : QObject(parent) {}

// The window has no Qt parent, so the controller frees it; data() is null once the window has been
// deleted, and deleting null does nothing.
OnboardingWindowController::~OnboardingWindowController() {
    delete window_.data();
}

// Reaches the model through the window: with no window, or a root view that is not an
// OnboardingView, the answer is null.
OnboardingModel* OnboardingWindowController::model() const {
    auto* host = qobject_cast<CardHostingView*>(window_.data());
    auto* view = host ? qobject_cast<OnboardingView*>(host->rootView()) : nullptr;
    return view ? &view->model() : nullptr;
}

std::string OnboardingWindowController::shownLine(OnboardingStep entry, QSize size) {
    return fmt::format("shown entry={} frame=({}, {})", caseName(entry), formatShortestDecimal(size.width()),
                       formatShortestDecimal(size.height()));
}

void OnboardingWindowController::show(OnboardingStep entry, PostureGateway& gateway, AppSettings& settings,
                                      Callbacks callbacks, Inputs inputs) {
    OnboardingModel::Dependencies dependencies{.gateway = &gateway, .timers = inputs.timers};
    // A sibling preview controller over the same feed; with no shared preview the model gets none.
    if (inputs.preview) dependencies.preview = inputs.preview->makeSibling();
    // The environment is read only when the caller leaves endToEnd unset.
    dependencies.endToEnd = inputs.endToEnd.value_or(switchedOn(processEnvironment(), LaunchEnv::endToEnd));
    // Camera access is wired only when both consent and worker are given; otherwise requestAccess
    // stays unset. The backend falls back to V4L2 when none is passed.
    if (inputs.consent && inputs.worker) {
        dependencies.requestAccess =
            [this, consent = inputs.consent, worker = inputs.worker,
             backend = inputs.backend ? inputs.backend : CaptureBackend::v4l2()](std::function<void(bool)> done) {
                requestCameraAccess(*consent, *worker, backend, this, std::move(done));
            };
    }
    auto model = std::make_unique<OnboardingModel>(entry, std::move(dependencies));
    // The callbacks can outlive the controller; once it is deleted this guard reads null and they
    // skip closing.
    const QPointer<OnboardingWindowController> self(this);
    model->setCallbacks({.onFinished =
                             [self, onFinished = std::move(callbacks.onFinished)] {
                                 // The caller's callback runs before the window closes.
                                 onFinished();
                                 if (self) self->closeWindow();
                             },
                         .onPermissionResolved = std::move(callbacks.onPermissionResolved),
                         .onFinishLater =
                             [self] {
                                 if (self) self->closeWindow();
                             },
                         .onCalibrated = std::move(callbacks.onCalibrated)});
    window_ = openWindow(std::move(model), settings);
    diagnose("OSTREL_ONBOARDING", shownLine(entry, window_->size()));
}

QWidget* OnboardingWindowController::openWindow(std::unique_ptr<OnboardingModel> model, AppSettings& settings,
                                                bool fixtureAnchor) {
    auto* view = new OnboardingView(*model, settings);
    auto* window = new CardHostingView(view);
    // The model lives as long as the view: closing with the close button only hides the window.
    model->setParent(view);
    // The view now owns the model through its parent, so the unique_ptr must let go without
    // deleting it.
    model.release();
    window->setObjectName(QStringLiteral("onboarding-window"));
    CalibrationParts::placeHoldWindow(*window, fixtureAnchor);
    // The window opens by itself at launch, maybe just as the user opens the status popover: it comes up beside it.
    presentWindowBesideOpenPopup(*window);
    return window;
}

void OnboardingWindowController::closeWindow() {
    if (!window_) return;
    QWidget* window = window_;
    // Cleared before close so window() and model() stop naming a window that is going away.
    // Deletion is deferred because this can run from a callback raised by the window's own
    // widgets.
    window_ = nullptr;
    window->close();
    window->deleteLater();
}

}  // namespace ostrel
