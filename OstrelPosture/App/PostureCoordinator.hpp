#pragma once
#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "App/PostureGateway.hpp"
#include "Engine/EngineUpdate.hpp"
#include "Engine/MonitoringPipeline.hpp"

namespace ostrel {

// The interface's one gateway to the monitoring engine. It drains the pipeline's update slot into
// `latest()` and forwards every engine command unchanged; it holds no other engine state and decides
// nothing.
//
// Threads: a GUI-thread object. `latest()` changes only on the GUI thread, and every update taken from the
// slot emits latestChanged() once, also when it equals the previous one. The slot keeps only the newest
// update, so a busy GUI thread skips intermediate ones. Commands never wait: run events are submitted to
// the pipeline's queue; the other commands post a job and their callback comes back later, on the GUI
// thread, with the pipeline's result unchanged. A callback still outstanding when the coordinator is
// destroyed is dropped.
class PostureCoordinator final : public QObject, public PostureGateway {
    Q_OBJECT

public:
    // The pipeline must outlive the coordinator. Starts draining at once: an update already waiting in the
    // slot is taken at the first turn of the event loop.
    PostureCoordinator(MonitoringPipeline& pipeline, DayKey initialDay, std::string deviceID,
                       QObject* parent = nullptr);
    ~PostureCoordinator() override;

    // What `latest()` holds until the pipeline publishes: uncalibrated, no frame, zero fatigue for the day,
    // a fresh ledger with the device identifier and a fresh nudge ledger.
    static EngineUpdate initialUpdate(DayKey day, const std::string& deviceID);

    const EngineUpdate& latest() const override { return latest_; }
    // Whether `latest()` holds an update the pipeline published, rather than the starting value.
    bool hasPublished() const { return published_; }
    QMetaObject::Connection observeLatest(QObject* context, std::function<void()> changed) override;

    void handle(RunEvent event);
    void pause(PauseEnd until);
    void resume();

    void runCalibration(MonitoringPipeline::CalibrationDone done) override;
    void captureSlouch(MonitoringPipeline::SlouchDone done) override;
    void currentProfile(std::function<void(std::optional<CalibrationProfile>)> done);
    void currentTuning(std::function<void(Tuning)> done);
    void applyTuning(TuningPatch patch, std::function<void(Result<Tuning, TuningError>)> done);
    // Returns at once; the pipeline books the answer later.
    void recordNudgeOutcome(NudgeOutcome outcome);
    void resetAllData(std::function<void()> done);

signals:
    void latestChanged();

private:
    struct Link;

    void drain();
    // Wraps a GUI-thread callback so that calling it on any thread runs it later on the GUI thread.
    template <typename... Args>
    std::function<void(Args...)> onGuiThread(std::function<void(Args...)> done) const;

    MonitoringPipeline& pipeline_;
    EngineUpdate latest_;
    bool published_ = false;
    std::shared_ptr<Link> link_;
};

}  // namespace ostrel
