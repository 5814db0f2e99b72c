/*
 * Builds day ledgers and books the user's answer to the active nudge. It returns the updated
 * ledger together with metrics measured against the time and load at which the nudge was shown.
 */
#include "Domain/Nudge.hpp"

#include "Foundation/Numbers.hpp"

namespace ostrel {

NudgeLedger NudgeLedger::fresh(DayKey day) {
    NudgeLedger ledger;
    ledger.day = day;
    return ledger;
}

NudgeLedger NudgeLedger::forNewDay(DayKey newDay) const {
    NudgeLedger ledger = fresh(newDay);
    // Only the opt-in time carries over. Counts, streaks, the boost, the gate state and any active
    // nudge start again.
    ledger.optInAt = optInAt;
    return ledger;
}

RecordedOutcome recordNudgeOutcome(const NudgeLedger& ledger, NudgeOutcome outcome,
                                   const std::optional<PostureFrame>& frame, Instant now) {
    if (!ledger.active) return {ledger, std::nullopt};
    const NudgeInstance& active = *ledger.active;

    NudgeActionMetrics metrics;
    metrics.nudgeID = active.id;
    // Elapsed times are finite; the clamp only keeps an absurd clock from reaching a cast.
    metrics.secondsToAction = clampedTrunc<int>(secondsBetween(active.shownAt, now));
    if (const DerivedFrame* known = frame ? frame->known() : nullptr) metrics.kgAtAction = known->loadKg;
    if (outcome == NudgeOutcome::unloaded && metrics.kgAtAction)
        metrics.droppedKg = active.kgAtShow - *metrics.kgAtAction;

    NudgeLedger next = ledger;
    next.active.reset();
    next.gateState = ReminderGateState::idle;
    // Only ignored grows the streak and every other outcome resets it; evaluateNudge reads the
    // streak to choose L3.
    switch (outcome) {
        case NudgeOutcome::ignored:
            next.ignoredStreak += 1;
            break;
        case NudgeOutcome::falseAlarm:
            next.ignoredStreak = 0;
            next.falseAlarmsToday += 1;
            // Set to a fixed value, so repeated false alarms do not stack the boost.
            next.sensitivityBoostPct = NudgeLedger::falseAlarmBoostPct;
            break;
        case NudgeOutcome::unloaded:
        case NudgeOutcome::notNow:
        case NudgeOutcome::closed:
            next.ignoredStreak = 0;
            break;
    }
    return {next, metrics};
}

}  // namespace ostrel
