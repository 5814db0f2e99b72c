/*
 * Drives the onboarding pages on the GUI thread. Page moves go through a copy of OnboardingFlow,
 * while the camera request, the baseline hold and the slouch capture each call out and come back
 * through callbacks guarded by a QPointer to this model. Both holds rely on HoldState generations,
 * and a failed baseline hold schedules a retry on retryTimer_. refreshReadings copies the newest
 * engine update, or the gallery's fixture values, into the live properties each time the gateway
 * reports.
 */
#include "Onboarding/OnboardingModel.hpp"

#include <QPointer>
#include <cmath>

#include "App/PostureGateway.hpp"
#include "Foundation/Numbers.hpp"

namespace ostrel {

namespace {

TimerFactory& timersOrQt(TimerFactory* timers) {
    // The hold, the slouch capture and the retry timer all come from this one factory, which is
    // Qt's when none is given.
    return timers ? *timers : QtTimerFactory::shared();
}

std::optional<CalibrationFailure> failureOf(const auto& result) {
    if (result.ok()) return std::nullopt;
    return result.error();
}

}  // namespace

OnboardingModel::OnboardingModel(OnboardingStep entry, Dependencies dependencies, QObject* parent)
    : QObject(parent),
      flow_{entry},
      gateway_(dependencies.gateway),
      preview_(dependencies.preview ? std::move(dependencies.preview) : std::make_unique<PeekPreviewController>()),
      requestAccess_(std::move(dependencies.requestAccess)),
      endToEnd_(dependencies.endToEnd),
      unit_(dependencies.unit),
      hold_(holdSeconds, timersOrQt(dependencies.timers),
            {.countdownChanged = [this] { emit countdownChanged(); },
             .runningChanged = [this] { emit calibratingChanged(); },
             .failureChanged = [this] { emit calibrationFailureChanged(); }}),
      retryTimer_(timersOrQt(dependencies.timers).makeTimer()),
      slouch_(slouchSeconds, timersOrQt(dependencies.timers),
              {.countdownChanged = [this] { emit slouchCountdownChanged(); },
               .runningChanged = [this] { emit slouchCapturingChanged(); },
               .failureChanged = [this] { emit slouchFailureChanged(); }}) {
    // Computes the readings once right away, so the properties start from the gateway's latest
    // update, or from the fixture defaults when there is no gateway.
    if (gateway_) gateway_->observeLatest(this, [this] { refreshReadings(); });
    refreshReadings();
}

OnboardingModel::OnboardingModel(OnboardingStep entry, QObject* parent)
    : OnboardingModel(entry, Dependencies{}, parent) {}

OnboardingModel::~OnboardingModel() {
    if (preview_) preview_->stopSession();
}

bool OnboardingModel::showsCamera(OnboardingStep step) {
    return step == OnboardingStep::frameCheck || step == OnboardingStep::baseline || step == OnboardingStep::tryIt;
}

void OnboardingModel::setStep(OnboardingStep step) {
    if (flow_.step == step) return;
    flow_.step = step;
    emit stepChanged();
}

void OnboardingModel::advance() {
    // Steps a copy of the flow so that setStep can compare pages and emit stepChanged only when
    // the page really moves.
    OnboardingFlow next = flow_;
    next.advance();
    setStep(next.step);
}

void OnboardingModel::back() {
    OnboardingFlow previous = flow_;
    previous.back();
    setStep(previous.step);
}

void OnboardingModel::setUnit(WeightUnit unit) {
    if (unit_ == unit) return;
    unit_ = unit;
    emit unitChanged();
}

void OnboardingModel::setNudgesOn(bool on) {
    if (nudgesOn_ == on) return;
    nudgesOn_ = on;
    emit nudgesOnChanged();
}

void OnboardingModel::setPermissionDenied(bool value) {
    if (permissionDenied_ == value) return;
    permissionDenied_ = value;
    emit permissionDeniedChanged();
}

void OnboardingModel::requestCamera() {
    // End-to-end runs skip both consent and the probe, report the camera as granted and advance
    // from whatever page is shown.
    if (endToEnd_) {
        setPermissionDenied(false);
        callbacks_.onPermissionResolved();
        advance();
        return;
    }
    // The answer arrives later; if the model has been destroyed by then, self is null and nothing
    // is touched.
    requestAccess_([self = QPointer<OnboardingModel>(this)](bool granted) {
        if (!self) return;
        self->setPermissionDenied(!granted);
        self->callbacks_.onPermissionResolved();
        // An answer that comes after the user went back to the privacy page does not move them.
        if (granted && self->step() == OnboardingStep::cameraPermission) self->advance();
        // A preview is requested on any camera page, whether access was granted or not;
        // ensurePreview does nothing when a session is already held.
        if (showsCamera(self->step())) self->ensurePreview();
    });
}

void OnboardingModel::startCalibration() {
    if (!gateway_ || hold_.running()) return;
    // A pending retry is dropped, since this start replaces it.
    retryTimer_->stop();
    const std::uint64_t generation = hold_.start();
    // The shell's callback goes with the hold: the engine has saved the profile, whatever became of this model.
    gateway_->runCalibration([self = QPointer<OnboardingModel>(this), generation,
                              onCalibrated = callbacks_.onCalibrated](const auto& result) {
        // onCalibrated is copied when the hold starts, so a later setCallbacks does not change the
        // callback a running hold uses once the model is gone.
        if (result.ok() && !self) onCalibrated();
        if (self) self->finishHold(generation, failureOf(result));
    });
}

void OnboardingModel::cancelCalibration() {
    hold_.cancel();
    retryTimer_->stop();
}

void OnboardingModel::finishHold(std::uint64_t generation, std::optional<CalibrationFailure> failure) {
    // finish runs for every answer, so even an older hold's success reports onCalibrated and
    // advances from the baseline page.
    const bool newest = hold_.finish(generation);
    if (!failure) {
        callbacks_.onCalibrated();
        if (step() == OnboardingStep::baseline) advance();
        return;
    }
    // A cancelled or superseded hold's failure is nobody's concern any more.
    if (!newest) return;
    hold_.setFailure(failure);
    if (step() != OnboardingStep::baseline) return;
    // Example: a failure on the baseline page stays on screen for 1.5 s, then a new hold starts,
    // but only if the page is still baseline.
    retryTimer_->start(retryPauseS, false, [this] {
        if (step() == OnboardingStep::baseline) startCalibration();
    });
}

void OnboardingModel::startSlouchCapture() {
    if (!gateway_ || slouch_.running()) return;
    const std::uint64_t generation = slouch_.start();
    gateway_->captureSlouch([self = QPointer<OnboardingModel>(this), generation](const auto& result) {
        if (self) self->finishSlouch(generation, failureOf(result));
    });
}

void OnboardingModel::finishSlouch(std::uint64_t generation, std::optional<CalibrationFailure> failure) {
    // Unlike the baseline hold, a stale capture's success is dropped as well.
    if (!slouch_.finish(generation)) return;
    if (failure) {
        slouch_.setFailure(failure);
        return;
    }
    // Moves on only from the try-it page: a user who went back meanwhile stays where they are.
    if (step() != OnboardingStep::tryIt) return;
    // Ends the picture before leaving tryIt, the last page for which showsCamera is true.
    stopPreview();
    advance();
}

void OnboardingModel::ensurePreview() {
    // If makeLayer returns null, nothing is held and nothing is emitted, so the next call tries
    // again.
    if (previewSession_) return;
    previewSession_ = preview_->makeLayer();
    if (previewSession_) emit previewChanged();
}

void OnboardingModel::stopPreview() {
    // Stops the controller's session even when no layer is held here.
    preview_->stopSession();
    if (!previewSession_) return;
    previewSession_.reset();
    emit previewChanged();
}

void OnboardingModel::setFixtureCameraMissing(bool value) {
    // Each fixture setter recomputes the readings at once, and only the values that changed are
    // emitted.
    fixtureCameraMissing_ = value;
    refreshReadings();
}

void OnboardingModel::setFixtureKg(std::optional<double> value) {
    fixtureKg_ = value;
    refreshReadings();
}

void OnboardingModel::setFixtureTilt(std::optional<int> value) {
    fixtureTilt_ = value;
    refreshReadings();
}

void OnboardingModel::refreshReadings() {
    // Each pointer stays null from the first missing link on: no gateway, no frame, or a frame
    // with no known values.
    const EngineUpdate* update = gateway_ ? &gateway_->latest() : nullptr;
    const std::optional<PostureFrame>* frame = update ? &update->frame : nullptr;
    const DerivedFrame* known = frame && *frame ? (*frame)->known() : nullptr;

    const bool presence = frame && *frame && (*frame)->presence();
    // The fixture flag takes precedence; otherwise the camera counts as missing only when the run
    // state is Unavailable with reason NoCamera.
    bool missing = fixtureCameraMissing_;
    if (!missing && update) {
        const auto* unavailable = std::get_if<RunState::Unavailable>(&update->runState.value);
        missing = unavailable && std::holds_alternative<UnavailableReason::NoCamera>(unavailable->reason.value);
    }
    // Engine values replace the fixture values only when a known frame exists; otherwise the
    // fixture values are used, and they may be empty.
    std::optional<double> kg = known ? std::optional<double>(known->loadKg) : fixtureKg_;
    // A tilt that is not a finite number has no whole degree to show.
    std::optional<int> tilt = known ? checkedRound<int>(known->tiltDeg) : fixtureTilt_;

    // Each field is compared and signalled on its own, so one refresh can emit anywhere from none
    // to all four signals.
    if (framePresence_ != presence) {
        framePresence_ = presence;
        emit framePresenceChanged();
    }
    if (cameraMissing_ != missing) {
        cameraMissing_ = missing;
        emit cameraMissingChanged();
    }
    if (liveKg_ != kg) {
        liveKg_ = kg;
        emit liveKgChanged();
    }
    if (liveTilt_ != tilt) {
        liveTilt_ = tilt;
        emit liveTiltChanged();
    }
}

}  // namespace ostrel
