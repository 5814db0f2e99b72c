/*
 * Bridges the engine's pipeline to the GUI thread. The pipeline's publish hook asks the shared
 * Link to queue one drain, and drain moves the newest update into latest_ and emits latestChanged.
 * Commands that return a result wrap their callback with onGuiThread, so the answer is posted back
 * through the same Link. The coordinator shares the Link with every lambda handed to the pipeline.
 * Once the destructor has nulled the Link's target under its mutex, those lambdas post nothing.
 */
#include "App/PostureCoordinator.hpp"

#include <QMetaObject>
#include <mutex>
#include <tuple>
#include <utility>

namespace ostrel {

// What the engine thread may reach of the coordinator: whether it still exists and whether a drain is
// already queued. The engine side only posts queued calls under the mutex, and the destructor clears the
// target under the same mutex, so nothing is ever posted to a destroyed coordinator.
struct PostureCoordinator::Link {
    std::mutex mutex;
    PostureCoordinator* target = nullptr;
    // Set when a drain is queued and cleared by drain, so a burst of publishes queues only one
    // drain.
    bool drainPending = false;

    template <typename Fn>
    void post(Fn&& fn) {
        std::lock_guard lock(mutex);
        if (target) QMetaObject::invokeMethod(target, std::forward<Fn>(fn), Qt::QueuedConnection);
    }

    void requestDrain() {
        std::lock_guard lock(mutex);
        // A publish before the queued drain runs posts nothing more, because that drain takes the
        // newest update anyway.
        if (!target || drainPending) return;
        drainPending = true;
        QMetaObject::invokeMethod(
            target, [t = target] { t->drain(); }, Qt::QueuedConnection);
    }
};

PostureCoordinator::PostureCoordinator(MonitoringPipeline& pipeline, DayKey initialDay, std::string deviceID,
                                       QObject* parent)
    : QObject(parent),
      pipeline_(pipeline),
      latest_(initialUpdate(initialDay, deviceID)),
      link_(std::make_shared<Link>()) {
    link_->target = this;
    // The hook captures the shared Link, not this, so it stays callable after the coordinator is
    // gone.
    pipeline_.updates().setOnPublish([link = link_] { link->requestDrain(); });
    // An update published before the hook was set fired no callback, so it is queued here.
    if (pipeline_.updates().hasUnread()) link_->requestDrain();
}

PostureCoordinator::~PostureCoordinator() {
    // The hook is cleared first so no new drain request arrives. Nulling target under the mutex
    // then means a post racing with this either finishes before or sees null.
    pipeline_.updates().setOnPublish({});
    std::lock_guard lock(link_->mutex);
    link_->target = nullptr;
}

EngineUpdate PostureCoordinator::initialUpdate(DayKey day, const std::string& deviceID) {
    const FatigueState zero = FatigueState::zero(day);
    return EngineUpdate{.runState = RunState{RunState::Uncalibrated{}},
                        .frame = std::nullopt,
                        .fatigue = zero,
                        .nudge = std::nullopt,
                        .todayLedger = DayLedger::fresh(deviceID, day, zero),
                        .nudgeLedger = NudgeLedger::fresh(day),
                        .nextBurstAt = std::nullopt,
                        .baselineSource = std::nullopt,
                        .autoProgress = std::nullopt,
                        .unloadedKg = std::nullopt,
                        .heldFrame = std::nullopt};
}

void PostureCoordinator::drain() {
    {
        // Cleared before taking, so an update published from here on queues the next drain.
        std::lock_guard lock(link_->mutex);
        link_->drainPending = false;
    }
    auto update = pipeline_.updates().take();
    // Nothing unread: latest_ and published_ keep their values and no signal fires.
    if (!update) return;
    latest_ = std::move(*update);
    published_ = true;
    emit latestChanged();
}

template <typename... Args>
std::function<void(Args...)> PostureCoordinator::onGuiThread(std::function<void(Args...)> done) const {
    return [link = link_, done = std::move(done)](Args... args) {
        // The arguments are moved into a tuple that travels with the queued call. post drops the
        // call once the coordinator is gone, and an empty done is skipped.
        link->post([done, values = std::make_tuple(std::move(args)...)]() mutable {
            if (done) std::apply(done, std::move(values));
        });
    };
}

void PostureCoordinator::handle(RunEvent event) {
    pipeline_.submit(std::move(event));
}

void PostureCoordinator::pause(PauseEnd until) {
    pipeline_.submit(RunEvent{RunEvent::UserPaused{until}});
}

void PostureCoordinator::resume() {
    pipeline_.submit(RunEvent{RunEvent::UserResumed{}});
}

QMetaObject::Connection PostureCoordinator::observeLatest(QObject* context, std::function<void()> changed) {
    return connect(this, &PostureCoordinator::latestChanged, context, std::move(changed));
}

void PostureCoordinator::runCalibration(MonitoringPipeline::CalibrationDone done) {
    pipeline_.runCalibration(onGuiThread(std::move(done)));
}

void PostureCoordinator::captureSlouch(MonitoringPipeline::SlouchDone done) {
    pipeline_.captureSlouch(onGuiThread(std::move(done)));
}

void PostureCoordinator::currentProfile(std::function<void(std::optional<CalibrationProfile>)> done) {
    pipeline_.currentProfile(onGuiThread(std::move(done)));
}

void PostureCoordinator::currentTuning(std::function<void(Tuning)> done) {
    pipeline_.currentTuning(onGuiThread(std::move(done)));
}

void PostureCoordinator::applyTuning(TuningPatch patch, std::function<void(Result<Tuning, TuningError>)> done) {
    pipeline_.apply(std::move(patch), onGuiThread(std::move(done)));
}

void PostureCoordinator::recordNudgeOutcome(NudgeOutcome outcome) {
    pipeline_.recordNudgeOutcome(outcome);
}

void PostureCoordinator::resetAllData(std::function<void()> done) {
    pipeline_.resetAllData(onGuiThread(std::move(done)));
}

}  // namespace ostrel
