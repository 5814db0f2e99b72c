/*
 * Decides nudges from a NudgeContext without side effects. nextHeavyDwell advances the heavy-zone
 * hysteresis with each frame, and evaluateNudge reads that advanced state together with the
 * settings, the ledger and the run state. Strict mode is derived on each evaluation; it raises the
 * confidence gate and replaces the user's cooldown. The gate chain returns the first reason that
 * holds. When none holds, a new instance becomes the ledger's active nudge and is returned as an
 * L2 or L3 decision. isQuietNow is a standalone minute-of-day test.
 */
#include "Domain/NudgePolicy.hpp"

#include <algorithm>

#include "Domain/LoadModel.hpp"
#include "Foundation/Numbers.hpp"

namespace ostrel {

namespace {

// A run of frames that has lasted `limitS` since `since` (or starts now) either completes or goes on.
bool candidateCompletes(std::optional<Instant> since, Instant now, double limitS) {
    // With no start the run begins at this frame, so the elapsed time is 0 and it completes only
    // if limitS <= 0.
    return secondsBetween(since.value_or(now), now) >= limitS;
}

bool isStrict(const NudgeContext& c) {
    // Strict with no opt-in time, within 48 h of opt-in, with an automatic baseline, or after any
    // false alarm today. Example: opted in 47 h ago means a 0.80 gate and a 600 s cooldown.
    return !c.ledger.optInAt || secondsBetween(*c.ledger.optInAt, c.now) < NudgePolicy::strictAfterOptInS ||
           c.baselineSource == BaselineSource::auto_ || c.ledger.falseAlarmsToday > 0;
}

struct Suppression {
    SuppressionReason reason;
    ReminderGateState gateState;
};

// The first gate that holds, in the fixed order; nothing when every gate passes.
std::optional<Suppression> firstClosedGate(const NudgeContext& c, bool strict) {
    using R = SuppressionReason;
    using G = ReminderGateState;
    // Dwell comes first, so a light frame reports belowThreshold even with nudges off; coldStart
    // appears only once the zone is heavy.
    if (!c.dwell.isHeavy && !c.dwell.enterCandidateSince) return Suppression{R::belowThreshold, G::idle};
    if (!c.dwell.isHeavy) return Suppression{R::insufficientSustain, G::candidate};
    if (!c.settings.enabled) return Suppression{R::coldStart, G::suppressedCold};
    const DerivedFrame* known = c.frame.known();
    // An unknown frame is reported as low confidence.
    if (!known) return Suppression{R::lowConfidence, G::candidate};
    // Written so that a confidence that is not a number counts as below the gate.
    double gate = strict ? NudgePolicy::strictConfidenceGate : NudgePolicy::confidenceGate;
    if (!(known->confidence >= gate)) return Suppression{R::lowConfidence, G::candidate};
    if (c.contextMismatch) return Suppression{R::contextMismatch, G::suppressedContextMismatch};
    // Example: cooldownMinutes 5 gives 300 s outside strict mode.
    double cooldownS = strict ? NudgePolicy::strictCooldownS : c.settings.cooldownMinutes * 60.0;
    // A nudge shown at t = 0 blocks until t = 300 s in that case.
    if (c.ledger.lastShownAt && secondsBetween(*c.ledger.lastShownAt, c.now) < cooldownS)
        return Suppression{R::cooldown, G::suppressedCooldown};
    if (c.quietNow) return Suppression{R::quietHours, G::idle};
    if (c.focusActive) return Suppression{R::focusActive, G::idle};
    // Any run state other than Monitoring is stopped here, after all other gates.
    if (!c.run.is<RunState::Monitoring>()) return Suppression{R::notMonitoring, G::idle};
    return std::nullopt;
}

NudgeKind kindToFire(const NudgeContext& c, const DerivedFrame& frame) {
    // The teaching card comes before fatigue and load.
    if (!c.settings.teachingShown) return {NudgeKind::Teaching{}};
    if (c.fatigue >= c.tuning.highFatigue) {
        // The index lies in 0...100; the clamps only keep a value outside it from reaching a cast.
        return {NudgeKind::FatigueRecovery{std::clamp(clampedTrunc<int>(c.fatigue), 0, 100)}};
    }
    return {NudgeKind::LoadLead{frame.loadKg, referenceObjectForKg(frame.loadKg)}};
}

}  // namespace

HeavyDwellState nextHeavyDwell(const HeavyDwellState& state, const PostureFrame& frame, double thresholdKg, Instant now,
                               const Tuning& tuning) {
    const DerivedFrame* known = frame.known();
    // An unknown frame keeps isHeavy but drops both candidates, so a run must start over.
    if (!known) return {state.isHeavy, std::nullopt, std::nullopt};
    const double loadKg = known->loadKg;
    if (!state.isHeavy) {
        // Written as !(>=) so that a NaN load counts as below the threshold.
        if (!(loadKg >= thresholdKg)) return {false, std::nullopt, std::nullopt};
        if (candidateCompletes(state.enterCandidateSince, now, tuning.heavyEnterS))
            return {true, std::nullopt, std::nullopt};
        // Keeps an existing start so that the candidate builds up across frames.
        return {false, state.enterCandidateSince.value_or(now), std::nullopt};
    }
    // Example: a threshold of 20 with a delta of 3 exits at 17; a threshold of 7 with the same
    // delta gives 4, which is raised to 5.4.
    const double exitKg = std::max(thresholdKg - tuning.heavyExitDeltaKg, LoadModel::minKg);
    // While heavy, any load above the exit level cancels the exit candidate.
    if (!(loadKg <= exitKg)) return {true, std::nullopt, std::nullopt};
    if (candidateCompletes(state.exitCandidateSince, now, tuning.heavyExitS))
        return {false, std::nullopt, std::nullopt};
    return {true, std::nullopt, state.exitCandidateSince.value_or(now)};
}

NudgeEvaluation evaluateNudge(const NudgeContext& c, const NudgeIdGenerator& newId) {
    const bool strict = isStrict(c);
    if (auto closed = firstClosedGate(c, strict)) {
        NudgeLedger ledger = c.ledger;
        ledger.gateState = closed->gateState;
        return {NudgeDecision{NudgeDecision::None{{closed->reason}}}, ledger};
    }

    // Every gate passed, so the frame is known.
    const DerivedFrame& frame = *c.frame.known();
    const NudgeLevel level =
        c.settings.l3Enabled && c.ledger.ignoredStreak > NudgePolicy::ignoredBeforeL3 ? NudgeLevel::l3 : NudgeLevel::l2;
    NudgeInstance instance;
    instance.id = newId();
    instance.level = level;
    instance.kind = kindToFire(c, frame);
    instance.shownAt = c.now;
    instance.kgAtShow = frame.loadKg;
    instance.fatigueAtShow = c.fatigue;
    instance.thresholdKg = c.thresholdKg;
    instance.gateState = ReminderGateState::alert;

    NudgeLedger ledger = c.ledger;
    ledger.active = instance;
    ledger.shownToday += 1;
    // This starts the cooldown that firstClosedGate checks.
    ledger.lastShownAt = c.now;
    ledger.gateState = ReminderGateState::alert;

    NudgeDecision decision = level == NudgeLevel::l3 ? NudgeDecision{NudgeDecision::L3{instance.kind}}
                                                     : NudgeDecision{NudgeDecision::L2{instance.kind}};
    return {decision, ledger};
}

bool isQuietNow(int minuteOfDay, const std::optional<QuietHours>& quietHours) {
    if (!quietHours) return false;
    const int start = quietHours->startMinute;
    const int end = quietHours->endMinute;
    // Example: 22:00–07:00 is 1320–420; minute 30 is quiet and minute 600 is not. Equal ends take
    // this branch and are never quiet.
    if (start <= end) return start <= minuteOfDay && minuteOfDay < end;
    return minuteOfDay >= start || minuteOfDay < end;
}

}  // namespace ostrel
