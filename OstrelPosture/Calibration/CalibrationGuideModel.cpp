/*
 * Runs the recalibration guide's hold loop. run() starts the countdown and asks the gateway to
 * calibrate, and the answer comes back through finish(). On success, finish() reports it, shows
 * the done phase and closes after a pause. On failure, it shows the reason and runs again after a
 * pause. close() works only once and stops the timers and the picture.
 */
#include "Calibration/CalibrationGuideModel.hpp"

#include <QPointer>

#include "App/PostureGateway.hpp"

namespace ostrel {

CalibrationGuideModel::CalibrationGuideModel(PostureGateway* gateway, std::unique_ptr<PeekPreviewController> preview,
                                             TimerFactory& timers, QObject* parent)
    : QObject(parent),
      gateway_(gateway),
      preview_(preview ? std::move(preview) : std::make_unique<PeekPreviewController>()),
      ticker_(timers),
      pause_(timers.makeTimer()) {}

CalibrationGuideModel::~CalibrationGuideModel() {
    preview_->stopSession();
}

void CalibrationGuideModel::run() {
    if (running_ || closed_ || !gateway_) return;
    running_ = true;
    phase_ = Phase::holding;
    failure_.reset();
    countdown_ = holdSeconds;
    emit changed();
    ticker_.start([this] { return countdown_; },
                  [this](int value) {
                      countdown_ = value;
                      emit changed();
                  });
    // The QPointer makes an answer that arrives after the model is deleted do nothing.
    gateway_->runCalibration([self = QPointer<CalibrationGuideModel>(this)](const auto& result) {
        if (!self) return;
        self->finish(result.ok() ? std::nullopt : std::optional<CalibrationFailure>(result.error()));
    });
}

void CalibrationGuideModel::finish(std::optional<CalibrationFailure> failure) {
    ticker_.stop();
    running_ = false;
    // After close(), an answer still stops the ticker and clears running_, but leaves the phase
    // and the window as they are.
    if (closed_) return;
    if (!failure) {
        onCalibrated_();
        phase_ = Phase::done;
        emit changed();
        pause_->start(donePauseS, false, [this] { close(); });
        return;
    }
    phase_ = Phase::failed;
    failure_ = failure;
    emit changed();
    // A retry goes through run(), which clears the failure and resets the countdown to 10.
    pause_->start(retryPauseS, false, [this] { run(); });
}

void CalibrationGuideModel::close() {
    if (closed_) return;
    closed_ = true;
    pause_->stop();
    ticker_.stop();
    preview_->stopSession();
    previewSession_.reset();
    emit changed();
    onClose_();
}

void CalibrationGuideModel::ensurePreview() {
    // A closed guide makes no picture, also while its window is being torn down.
    if (closed_ || previewSession_) return;
    // makeLayer may give no session; changed is emitted only for a picture that was made.
    previewSession_ = preview_->makeLayer();
    if (previewSession_) emit changed();
}

}  // namespace ostrel
