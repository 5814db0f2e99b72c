#pragma once
#include <QMetaObject>
#include <functional>

#include "Engine/EngineUpdate.hpp"
#include "Engine/MonitoringPipeline.hpp"

class QObject;

namespace ostrel {

// What the onboarding and the recalibration guide need of the engine: the newest update and the two explicit
// holds. The posture coordinator is the one in the program; tests script their own.
//
// Threads: GUI thread only; the callbacks come back later on the GUI thread.
class PostureGateway {
public:
    virtual ~PostureGateway() = default;

    virtual const EngineUpdate& latest() const = 0;
    // Runs `changed` on the GUI thread after each new latest(), for as long as `context` exists.
    virtual QMetaObject::Connection observeLatest(QObject* context, std::function<void()> changed) = 0;

    virtual void runCalibration(MonitoringPipeline::CalibrationDone done) = 0;
    virtual void captureSlouch(MonitoringPipeline::SlouchDone done) = 0;
};

}  // namespace ostrel
