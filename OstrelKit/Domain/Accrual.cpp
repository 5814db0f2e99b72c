/*
 * Advances the day's running time totals one step at a time, copies them into the day ledger as
 * whole seconds, and replaces the fatigue state at a change of day. accrueTime never changes its
 * input: it returns an updated copy, which the caller passes back in on the next step.
 */
#include "Domain/Accrual.hpp"

#include <algorithm>

#include "Foundation/Numbers.hpp"

namespace ostrel {

bool measuresLoad(const RunState& run) {
    return run.is<RunState::Monitoring>() || run.is<RunState::LowPower>();
}

AccrualState accrueTime(const AccrualState& state, const RunState& run, const std::optional<PostureFrame>& frame,
                        double dtS) {
    AccrualState next = state;
    const DerivedFrame* known = frame ? frame->known() : nullptr;
    // Time that is not measured ends the healthy stretch but is not counted. For example, 10 s
    // good, then one unknown step, then 5 s good leaves the longest at 10 and the current at 5.
    if (!measuresLoad(run) || !known) {
        next.currentHealthyRunS = 0;
        return next;
    }
    next.monitoredS += dtS;
    switch (known->zone) {
        case Zone::good:
            next.currentHealthyRunS += dtS;
            // The longest stretch is updated while a stretch is still running, so it is already
            // current before that stretch ends.
            next.longestHealthyRunS = std::max(next.longestHealthyRunS, next.currentHealthyRunS);
            next.healthyS += dtS;
            break;
        case Zone::watch:
            next.currentHealthyRunS = 0;
            break;
        case Zone::heavy:
            next.currentHealthyRunS = 0;
            next.heavyS += dtS;
            break;
    }
    return next;
}

DayLedger applyAccrual(const AccrualState& accrual, const DayLedger& ledger) {
    // The totals are sums of bounded step lengths; the clamp only guards a value no step produces.
    auto wholeSeconds = [](double seconds) { return clampedTrunc<int>(seconds); };
    DayLedger next = ledger;
    // Truncation drops the fraction, so 59.9 s of healthy time is recorded as 59.
    next.healthySeconds = wholeSeconds(accrual.healthyS);
    next.heavySeconds = wholeSeconds(accrual.heavyS);
    next.monitoredSeconds = wholeSeconds(accrual.monitoredS);
    next.longestHealthySeconds = wholeSeconds(accrual.longestHealthyRunS);
    return next;
}

FatigueState rolloverIfNeeded(const FatigueState& state, Instant now, const Calendar& calendar) {
    DayKey today = DayKey::of(now, calendar);
    // Calendar days are compared rather than elapsed time, so going from 23:59 to 00:01 starts a
    // new day.
    if (today == state.day) return state;
    return FatigueState::zero(today);
}

}  // namespace ostrel
