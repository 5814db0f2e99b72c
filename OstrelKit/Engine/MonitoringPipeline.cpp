/*
 * Runs the monitoring engine behind a handle, with every job running on the injected executor.
 * Each posted job holds a shared reference to the Engine, so the Engine outlives the handle while
 * jobs are pending. start loads calibration, the cached auto pool and the day's ledger, then lets
 * queued run events drain and frames arrive through the camera queue's observer. Each applied
 * event updates the conditions, the low-power burst schedule, a watched timed pause and rest
 * fatigue, then adjusts the camera and publishes. shutdown closes the event queue, removes
 * observers and cancels the pause timer, then saves the day only if start ran.
 */
#include "Engine/MonitoringPipeline.hpp"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "Domain/Fatigue.hpp"
#include "Domain/RunStateMachine.hpp"
#include "Engine/MonitoringPipelineEngine.hpp"
#include "Engine/SimulatedPostureRuntime.hpp"
#include "Foundation/Diagnose.hpp"
#include "Store/CalibrationStore.hpp"
#include "Store/DayStore.hpp"

namespace ostrel {

namespace {

template <typename T>
std::shared_ptr<T> required(std::shared_ptr<T> part, const char* name) {
    // The message names the part, as in "monitoring pipeline: missing camera".
    if (!part) throw std::invalid_argument(std::string("monitoring pipeline: missing ") + name);
    return part;
}

Executor& requiredExecutor(Executor* executor) {
    if (!executor) throw std::invalid_argument("monitoring pipeline: missing executor");
    return *executor;
}

}  // namespace

// ---- the handle ------------------------------------------------------------------------------------

MonitoringPipeline::MonitoringPipeline(Dependencies dependencies, Tuning tuning, std::string deviceID, DayKey today)
    : engine_(std::make_shared<Engine>(std::move(dependencies), std::move(tuning), std::move(deviceID), today)) {}

// Only the camera's observer is removed. Jobs already posted still hold the Engine.
MonitoringPipeline::~MonitoringPipeline() { engine_->camera->frames().setOnArrival({}); }

std::unique_ptr<MonitoringPipeline> MonitoringPipeline::simulated(Dependencies dependencies, Tuning tuning,
                                                                  std::string deviceID, DayKey today,
                                                                  SimScenario scenario) {
    auto runtime = std::make_shared<SimulatedPostureRuntime>();
    // The scenario is applied before the Engine is built, and this runtime replaces any runtime
    // the dependencies held.
    runtime->apply(std::move(scenario));
    dependencies.runtime = std::move(runtime);
    return std::make_unique<MonitoringPipeline>(std::move(dependencies), std::move(tuning), std::move(deviceID),
                                                today);
}

EngineUpdateSlot& MonitoringPipeline::updates() { return engine_->updates; }

void MonitoringPipeline::post(std::function<void(Engine&)> job) {
    // The job holds engine_ by shared pointer, keeping the Engine alive until it runs.
    engine_->executor.post([engine = engine_, job = std::move(job)] { job(*engine); });
}

void MonitoringPipeline::submit(RunEvent event) { engine_->enqueue(std::move(event)); }

void MonitoringPipeline::start() {
    post([](Engine& e) { e.start(); });
}

void MonitoringPipeline::shutdown(std::function<void()> done) {
    post([done = std::move(done)](Engine& e) {
        e.shutdown();
        // done runs on the executor after shutdown has finished.
        if (done) done();
    });
}

// ---- construction ------------------------------------------------------------------------------------

MonitoringPipeline::Engine::Engine(Dependencies d, Tuning tuning, std::string deviceID, DayKey today)
    : runtime(required(std::move(d.runtime), "runtime")),
      camera(required(std::move(d.camera), "camera")),
      presence(required(std::move(d.presence), "presence sampler")),
      dayStore(required(std::move(d.dayStore), "day store")),
      calibrationStore(required(std::move(d.calibrationStore), "calibration store")),
      autoPool(std::move(d.autoPool)),
      analytics(std::move(d.analytics)),
      clock(d.clock ? *d.clock : SystemClock::shared()),
      calendar(d.calendar ? *d.calendar : SystemCalendar::shared()),
      executor(requiredExecutor(d.executor)),
      deviceID(std::move(deviceID)),
      tuning(std::move(tuning)),
      fatigue(FatigueState::zero(today)),
      ledger(DayLedger::fresh(this->deviceID, today, fatigue)),
      nudgeLedger(NudgeLedger::fresh(today)) {}

// ---- start and shutdown ------------------------------------------------------------------------------

void MonitoringPipeline::Engine::start() {
    // start runs at most once and never after shutdown.
    if (started || stopped) return;
    started = true;

    calibration = calibrationStore->load();
    if (autoPool) autoPoolCache = autoPool->load();
    // Today's stored ledger is continued only when the load succeeds and finds one; otherwise the
    // fresh ledger stays.
    if (auto stored = dayStore->load(fatigue.day); stored.ok() && stored.value()) continueLedger(*stored.value());

    if (calibration) {
        // Applying the event reconciles capture as well, so only the other branch does it
        // directly.
        applyEvent(RunEvent{RunEvent::Calibrated{}});
    } else {
        reconcileCapture();
    }

    // The event loop first: events submitted so far are applied before the first frame.
    eventsFlowing = true;
    scheduleEventDrain();
    // A weak reference, so the camera's observer does not keep the Engine alive.
    std::weak_ptr<Engine> weak = weak_from_this();
    camera->frames().setOnArrival([weak] {
        if (auto self = weak.lock()) self->scheduleFrameDrain();
    });
    // Frames queued before the observer was set would otherwise wait for the next push.
    if (camera->frames().size() > 0) scheduleFrameDrain();
}

void MonitoringPipeline::Engine::continueLedger(DayLedger stored) {
    fatigue = stored.fatigue;
    // The run's totals go on from what the day already holds; a stretch never spans a restart.
    accrual = AccrualState{.healthyS = static_cast<double>(stored.healthySeconds),
                           .heavyS = static_cast<double>(stored.heavySeconds),
                           .monitoredS = static_cast<double>(stored.monitoredSeconds),
                           .currentHealthyRunS = 0,
                           .longestHealthyRunS = static_cast<double>(stored.longestHealthySeconds)};
    // Moved last, because the lines above read its fields.
    ledger = std::move(stored);
}

void MonitoringPipeline::Engine::shutdown() {
    // The camera is stopped on every call, even a repeated one.
    camera->stop();
    if (!stopped) {
        stopped = true;
        eventsFlowing = false;
        events.close();
        camera->frames().setOnArrival({});
        if (pauseCheckTimer) executor.cancel(*pauseCheckTimer);
        pauseCheckTimer.reset();
        failWaitingRuns();
    }
    // Only a day this engine loaded or ran is saved. Before start() the ledger is a fresh one nobody read the
    // day's file for, and the file of an earlier run would rightly refuse it.
    if (!started) return;
    // The bucket being filled goes into the day too, so the last minutes before a quit are kept; a
    // restart within the same five minutes opens a new bucket with the same start.
    closeOpenBucket();
    // The day is saved with the current clock time.
    persist(true, clock.now());
}

// ---- run events ----------------------------------------------------------------------------------------

void MonitoringPipeline::Engine::enqueue(RunEvent event) {
    // push fails once the queue is closed.
    if (!events.push(std::move(event))) return;  // shut down: dropped
    if (eventsFlowing) scheduleEventDrain();
}

void MonitoringPipeline::Engine::scheduleEventDrain() {
    executor.post([self = shared_from_this()] { self->drainEvents(); });
}

void MonitoringPipeline::Engine::drainEvents() {
    // A drain posted before shutdown but run after it does nothing.
    if (!eventsFlowing) return;
    while (auto event = events.tryPop()) applyEvent(*event);
}

void MonitoringPipeline::Engine::applyEvent(const RunEvent& event) {
    Instant now = clock.now();
    // The conditions are reduced first, and every step below reads the new ones.
    conditions = reduceConditions(conditions, event, now);
    if (const auto* lowPower = std::get_if<RunEvent::LowPowerChanged>(&event.value)) {
        if (lowPower->on) {
            // Every low-power start re-anchors the cycle and counts a new generation.
            burst = BurstSchedule{.anchor = now, .generation = (burst ? burst->generation : 0) + 1};
        } else {
            // Turning low power off clears the schedule, so the next start counts from generation
            // 1 again.
            burst.reset();
        }
    }
    watchPause(event, now);
    followRest(now);
    reconcileCapture();
    // The last published frame is reused, since an event brings no new frame.
    publish(lastPublishedFrame, std::nullopt, std::nullopt);
}

void MonitoringPipeline::Engine::reconcileCapture() {
    CapturePolicy policy = deriveCapturePolicy(conditions);
    // An unchanged policy leaves the camera alone, so repeated events do not restart it.
    if (policy == capturePolicy) return;
    capturePolicy = policy;
    ++captureEpoch;
    if (policy.is<CapturePolicy::Off>()) {
        camera->stop();
        return;
    }
    auto started = camera->start(std::nullopt);
    if (started.ok()) return;
    // Findings go through the event stream, so no event is applied re-entrantly.
    switch (started.error()) {
        case CameraError::permissionDenied:
            enqueue(RunEvent{RunEvent::PermissionDenied{}});
            break;
        case CameraError::deviceNotFound:
            enqueue(RunEvent{RunEvent::CameraGone{}});
            break;
        case CameraError::occupied:
            // An occupied camera raises no event and writes no diagnosis.
            break;
        case CameraError::configurationFailed:
            diagnose("OSTREL_CAMERA", "start configurationFailed");
            break;
    }
}

// ---- timed pauses ----------------------------------------------------------------------------------------

void MonitoringPipeline::Engine::watchPause(const RunEvent& event, Instant now) {
    const bool paused = std::holds_alternative<RunEvent::UserPaused>(event.value);
    const bool resumed = std::holds_alternative<RunEvent::UserResumed>(event.value);
    if (!paused && !resumed) return;
    // A newer pause or a resume ends the watch of the previous pause.
    if (pauseCheckTimer) executor.cancel(*pauseCheckTimer);
    pauseCheckTimer.reset();
    watchedPauseGeneration.reset();
    watchedPauseEnd.reset();
    // A resume only clears the watch. A pause is watched only while the conditions hold one.
    if (!paused || !conditions.pause) return;
    const PauseEnd& until = conditions.pause->until;
    // The end is either a fixed instant or the calendar's next midnight after now.
    watchedPauseEnd = std::visit(overloaded{[](const PauseEnd::At& at) { return at.at; },
                                            [&](const PauseEnd::UntilTomorrow&) { return calendar.nextMidnight(now); }},
                                 until.value);
    // The generation is kept so the expiry event names the pause that ran out.
    watchedPauseGeneration = conditions.pause->generation;
    checkPause();
}

void MonitoringPipeline::Engine::checkPause() {
    // Cleared on entry, because this call is the timer firing or the first check.
    pauseCheckTimer.reset();
    if (!watchedPauseEnd || !watchedPauseGeneration || stopped) return;
    double leftS = secondsBetween(clock.now(), *watchedPauseEnd);
    if (leftS <= 0) {
        std::int64_t generation = *watchedPauseGeneration;
        watchedPauseGeneration.reset();
        watchedPauseEnd.reset();
        enqueue(RunEvent{RunEvent::PauseExpired{generation}});
        return;
    }
    // Looked at again at least every pauseCheckEveryS, so a wall clock set forward or back is followed.
    std::weak_ptr<Engine> weak = weak_from_this();
    // With 30 s left and a larger pauseCheckEveryS, the next check comes in 30 s; with more time
    // left, it comes after pauseCheckEveryS.
    pauseCheckTimer = executor.postAfter(std::min(leftS, pauseCheckEveryS), [weak] {
        if (auto self = weak.lock()) self->checkPause();
    });
}

// ---- rests without frames --------------------------------------------------------------------------------

void MonitoringPipeline::Engine::followRest(Instant now) {
    RunState run = deriveRunState(conditions);
    if (const auto* away = std::get_if<RunState::Away>(&run.value)) {
        // The rest starts at the earliest away instant seen.
        if (!restStart || away->since < *restStart) restStart = away->since;
        return;
    }
    if (run.is<RunState::ScreenLocked>()) {
        if (!restStart) restStart = now;
        return;
    }
    if (!restStart) return;
    // Any state other than away or locked ends the rest. The fatigue is settled over that span and
    // copied into the ledger.
    fatigue = settleRest(fatigue, *restStart, now, tuning);
    ledger.fatigue = fatigue;
    restStart.reset();
}

}  // namespace ostrel
