// Day rollover, saving the day, publishing updates, and erasing everything learned.
#include <algorithm>
#include <utility>

#include "Domain/RunStateMachine.hpp"
#include "Engine/MonitoringPipelineEngine.hpp"
#include "Foundation/Numbers.hpp"
#include "Store/CalibrationStore.hpp"
#include "Store/DayStore.hpp"

namespace ostrel {

void MonitoringPipeline::resetAllData(std::function<void()> done) {
    post([done = std::move(done)](Engine& e) {
        e.resetAllData();
        if (done) done();
    });
}

void MonitoringPipeline::Engine::closeOpenBucket() {
    if (!openBucket) return;
    ledger.buckets.push_back(openBucket->closed());
    openBucket.reset();
}

void MonitoringPipeline::Engine::rolloverLedger(DayKey day) {
    closeOpenBucket();
    // The old day keeps its last fatigue; a failed save leaves its file as last saved.
    (void)dayStore->save(ledger);
    accrual = AccrualState::zero();
    ledger = DayLedger::fresh(deviceID, day, fatigue);
    nudgeLedger = nudgeLedger.forNewDay(day);
    // A day that already has a file (the clock set back, say) goes on from it instead of being
    // overwritten or refused.
    if (auto stored = dayStore->load(day); stored.ok() && stored.value()) continueLedger(*stored.value());
}

void MonitoringPipeline::Engine::persist(bool force, Instant minuteOf) {
    const std::int64_t minute = clampedTrunc<std::int64_t>(unixSeconds(minuteOf) / saveMinuteS);
    if (!force && minute == lastSavedMinute) return;
    lastSavedMinute = minute;  // before saving: a failed save is tried again in the next minute only
    auto written = dayStore->save(ledger);
    // Only the revision is taken over, so nothing that changed the ledger meanwhile is undone.
    if (written.ok()) ledger.rev = written.value().rev;
}

void MonitoringPipeline::Engine::publishTick(const std::optional<PostureFrame>& frame,
                                             const std::optional<PostureFrame>& held,
                                             const std::optional<NudgeDecision>& nudge) {
    lastPublishedFrame = frame;
    publish(frame, held ? held : frame, nudge);
}

void MonitoringPipeline::Engine::publish(const std::optional<PostureFrame>& frame,
                                         const std::optional<PostureFrame>& held,
                                         const std::optional<NudgeDecision>& nudge) {
    std::optional<Instant> nextBurstAt;
    if (burst) {
        BurstPhase phase = burstPhase(*burst, clock.now());
        if (const auto* gap = std::get_if<BurstPhase::Gap>(&phase.value)) nextBurstAt = gap->nextBurstAt;
    }
    std::optional<AutoBaselineProgress> progress;
    if (!calibration && capturePolicy.is<CapturePolicy::Full>()) {
        double spanMinutes = 0;
        if (autoPoolCache.size() >= 2) {
            auto [earliest, latest] = std::minmax_element(
                autoPoolCache.begin(), autoPoolCache.end(),
                [](const BaselineWindow& a, const BaselineWindow& b) { return a.endedAt < b.endedAt; });
            spanMinutes = secondsBetween(earliest->endedAt, latest->endedAt) / 60;
        }
        progress = AutoBaselineProgress{.qualifiedWindows = static_cast<int>(autoPoolCache.size()),
                                        .requiredWindows = Tuning::autoMinWindows,
                                        .spanMinutes = spanMinutes,
                                        .requiredSpanMinutes = Tuning::autoMinSpanMin};
    }
    updates.publish(EngineUpdate{.runState = deriveRunState(conditions),
                                 .frame = frame,
                                 .fatigue = fatigue,
                                 .nudge = nudge,
                                 .todayLedger = ledger,
                                 .nudgeLedger = nudgeLedger,
                                 .nextBurstAt = nextBurstAt,
                                 .baselineSource = calibration ? std::optional(calibration->source) : std::nullopt,
                                 .autoProgress = progress,
                                 .unloadedKg = std::exchange(pendingUnloadFlash, std::nullopt),
                                 .heldFrame = held ? held : frame});
}

void MonitoringPipeline::Engine::resetAllData() {
    calibration.reset();
    ema = {};
    recovery = {};
    displayHold = {};
    dwell = {};
    accrual = AccrualState::zero();
    openBucket.reset();
    autoWindowSamples.clear();
    autoPoolCache.clear();
    fatigue = FatigueState::zero(fatigue.day);
    ledger = DayLedger::fresh(deviceID, fatigue.day, fatigue);
    nudgeLedger = NudgeLedger::fresh(fatigue.day);
    restStart.reset();  // nothing is left to recover from
    // Each removal is tried once; a failure leaves the rest of the reset to run.
    (void)calibrationStore->clear();
    if (autoPool) (void)autoPool->clear();
    (void)dayStore->deleteAll();
    lastPublishedFrame.reset();
    conditions = reduceConditions(conditions, RunEvent{RunEvent::CalibrationCleared{}}, clock.now());
    reconcileCapture();
    publish(std::nullopt, std::nullopt, std::nullopt);
}

}  // namespace ostrel
