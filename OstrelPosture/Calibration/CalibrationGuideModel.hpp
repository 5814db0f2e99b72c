#pragma once
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

#include "Calibration/CountdownTicker.hpp"
#include "DesignSystem/Timer.hpp"
#include "Domain/Calibration.hpp"
#include "Popover/PeekPreviewController.hpp"

namespace ostrel {

class PostureGateway;

// The recalibration guide's state and its hold loop: hold, and after a failure show the reason for 1.5 s and hold
// again, endlessly; after a success report it, say so for 1 s and close. close() ends everything once: later
// answers change nothing and no picture is made any more.
//
// Threads: GUI thread only; the pauses and the ticker run on the timer seam.
class CalibrationGuideModel : public QObject {
    Q_OBJECT
public:
    enum class Phase { failed, holding, done };

    static constexpr int holdSeconds = 10;
    static constexpr double donePauseS = 1.0;
    static constexpr double retryPauseS = 1.5;

    CalibrationGuideModel(PostureGateway* gateway, std::unique_ptr<PeekPreviewController> preview,
                          TimerFactory& timers = QtTimerFactory::shared(), QObject* parent = nullptr);
    ~CalibrationGuideModel() override;

    void setOnClose(std::function<void()> onClose) { onClose_ = std::move(onClose); }
    void setOnCalibrated(std::function<void()> onCalibrated) { onCalibrated_ = std::move(onCalibrated); }

    Phase phase() const { return phase_; }
    // The reason while the phase is `failed`.
    std::optional<CalibrationFailure> failure() const { return failure_; }
    int countdown() const { return countdown_; }
    bool closed() const { return closed_; }
    bool running() const { return running_; }
    const std::shared_ptr<PreviewSession>& previewSession() const { return previewSession_; }

    // Starts the loop; nothing while a hold runs, after close() or without an engine.
    void run();
    void close();
    // Asks for a picture while none is held and the guide is open.
    void ensurePreview();

signals:
    void changed();

private:
    void finish(std::optional<CalibrationFailure> failure);

    PostureGateway* gateway_;
    std::unique_ptr<PeekPreviewController> preview_;
    std::function<void()> onClose_ = [] {};
    std::function<void()> onCalibrated_ = [] {};
    Phase phase_ = Phase::holding;
    std::optional<CalibrationFailure> failure_;
    int countdown_ = holdSeconds;
    bool closed_ = false;
    bool running_ = false;
    CountdownTicker ticker_;
    std::unique_ptr<Timer> pause_;
    std::shared_ptr<PreviewSession> previewSession_;
};

}  // namespace ostrel
