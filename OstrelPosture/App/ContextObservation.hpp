#pragma once
#include <QObject>
#include <functional>

#include "App/CoalescedStep.hpp"

class QScreen;

namespace ostrel {

class CameraNotices;
class MonitoringPipeline;

// Makes the recalibration hint re-check itself whenever the screens or the attached cameras change: a screen added
// or removed, the primary screen changed, a screen's geometry changed, a camera connected or disconnected. The
// notices of one turn of the event loop give one re-evaluation.
class ContextObservation final : public QObject {
    Q_OBJECT
public:
    // `cameras` may be null (no camera notices).
    ContextObservation(CameraNotices* cameras, std::function<void()> reevaluate, QObject* parent = nullptr);

    // Starts observing and re-evaluates once now, so that a change made while the application was not running is
    // noticed at start. Once.
    void start();

private:
    void watchScreen(QScreen* screen);

    CameraNotices* cameras_;
    std::function<void()> reevaluate_;
    CoalescedStep step_;
    bool started_ = false;
};

// The hint's activity callback: hands each change of "a mismatch is active" to the pipeline that `pipeline` names
// at that moment (nothing when there is none). The pipeline applies the changes one at a time, in order.
std::function<void(bool)> contextActivityForwarder(std::function<MonitoringPipeline*()> pipeline);

}  // namespace ostrel
