/*
 * Advances a fatigue index once per processing step. Frames with a known load above the floor add
 * kilogram-minutes to a raw total and raise the index, while away or screen-locked steps count as
 * rest that lowers the index once the rest has lasted past the delay. tickFatigue picks the branch
 * from the run state, and loadStep and restStep each return an edited copy. settleRest applies a
 * whole rest at once. The rest start kept in the state links one rest step to the next: load steps
 * and other steps clear it, so the next rest starts afresh.
 */
#include "Domain/Fatigue.hpp"

#include <algorithm>

#include "Domain/Accrual.hpp"

namespace ostrel {

namespace {

// Rest needed before the index falls, in seconds.
constexpr double restDelayS = Tuning::restDelayMin * 60;

FatigueState loadStep(const FatigueState& state, const DerivedFrame& frame, double dtS, const Tuning& tuning) {
    FatigueState next = state;
    double excessKg = std::max(0.0, frame.loadKg - tuning.fatigueFloorKg);
    // Example: dtS 30 with 4 kg above the floor gives 0.5 × 4 = 2 kg-min.
    double excessKgMin = dtS / 60 * excessKg;
    if (excessKgMin > 0) {
        next.fatigueRawKgMin += excessKgMin;
        // Those 2 kg-min add 200 / dailyFatigueCapacity points.
        next.fatigue = std::min(100.0, next.fatigue + excessKgMin / tuning.dailyFatigueCapacity * 100);
    }
    // An equal load keeps the earlier peak.
    if (!next.peak || frame.loadKg > next.peak->kg) next.peak = PeakRecord{frame.loadKg, frame.timestamp};
    next.restStreakStart.reset();
    // Recomputed from the uncapped raw total, so the ratio can exceed 1.
    next.dailyLoadRatio = next.fatigueRawKgMin / Tuning::dailyLoadBudgetKgMin;
    return next;
}

FatigueState restStep(const FatigueState& state, Instant restStart, double dtS, Instant now, const Tuning& tuning) {
    FatigueState next = state;
    // The delay is measured from the rest start, not from this step; once it is reached, the
    // step's whole dtS counts as recovery.
    if (secondsBetween(restStart, now) >= restDelayS)
        next.fatigue = std::max(0.0, next.fatigue - tuning.recoveryPerMin * dtS / 60);
    next.restStreakStart = restStart;
    return next;
}

}  // namespace

FatigueState tickFatigue(const FatigueState& state, const RunState& run, const std::optional<PostureFrame>& frame,
                         double dtS, Instant now, const Tuning& tuning) {
    if (measuresLoad(run)) {
        // Monitoring with no frame or an unknown frame falls through to the end, which ends any
        // rest and leaves the index as it is.
        if (const DerivedFrame* known = frame ? frame->known() : nullptr) return loadStep(state, *known, dtS, tuning);
    } else if (const auto* away = std::get_if<RunState::Away>(&run.value)) {
        // A running rest keeps its start; otherwise the rest starts when the away state began, so
        // time away before this step counts toward the delay.
        return restStep(state, state.restStreakStart.value_or(away->since), dtS, now, tuning);
    } else if (run.is<RunState::ScreenLocked>()) {
        return restStep(state, state.restStreakStart.value_or(now), dtS, now, tuning);
    }
    FatigueState next = state;
    next.restStreakStart.reset();
    return next;
}

FatigueState settleRest(const FatigueState& state, Instant restStart, Instant end, const Tuning& tuning) {
    FatigueState next = state;
    double restedS = secondsBetween(restStart, end);
    // Strictly past the delay, e.g. 300 s rested gives (300 − delay) / 60 minutes of recovery; a
    // negative span settles nothing.
    if (restedS > restDelayS)
        next.fatigue = std::max(0.0, next.fatigue - tuning.recoveryPerMin * (restedS - restDelayS) / 60);
    next.restStreakStart.reset();
    return next;
}

}  // namespace ostrel
