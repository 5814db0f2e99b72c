#pragma once
#include <optional>

#include "Domain/DayLedger.hpp"
#include "Domain/PostureFrame.hpp"
#include "Domain/RunConditions.hpp"
#include "Foundation/Calendar.hpp"
#include "Foundation/Time.hpp"

// The day's running time totals, their whole-second copy in the day ledger, and the change of day.
namespace ostrel {

// Running time totals of the day, in seconds; AccrualState{} is all zero.
struct AccrualState {
    double healthyS = 0;            // monitored with a known frame in the good zone
    double heavyS = 0;              // monitored with a known frame in the heavy zone
    double monitoredS = 0;          // monitored with a known frame, any zone
    double currentHealthyRunS = 0;  // the good-zone stretch in progress; 0 when none
    double longestHealthyRunS = 0;  // the longest good-zone stretch so far

    static AccrualState zero() { return {}; }

    bool operator==(const AccrualState&) const = default;
};

// Whether a known frame's load counts in this run state: monitoring or low power.
bool measuresLoad(const RunState& run);

// Adds one step of `dtS` seconds. Only a known frame while the load is measured adds time; anything
// else ends the healthy stretch. The watch zone is monitored time that adds to neither healthy nor heavy.
AccrualState accrueTime(const AccrualState& state, const RunState& run, const std::optional<PostureFrame>& frame,
                        double dtS);

// The ledger with its four time figures replaced by the totals, each truncated to whole seconds;
// every other field is kept.
DayLedger applyAccrual(const AccrualState& accrual, const DayLedger& ledger);

// A fresh, zeroed fatigue state when `now` falls on another day of `calendar` than `state.day`
// (forward or backward); otherwise the state unchanged.
FatigueState rolloverIfNeeded(const FatigueState& state, Instant now, const Calendar& calendar);

}  // namespace ostrel
