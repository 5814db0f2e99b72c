#pragma once
#include <optional>

#include "Domain/DayLedger.hpp"
#include "Domain/PostureFrame.hpp"
#include "Domain/RunConditions.hpp"
#include "Domain/Tuning.hpp"
#include "Foundation/Time.hpp"

// The fatigue index: rises with load above the floor, falls after a few minutes of rest.
namespace ostrel {

// Advances the day's fatigue by one processing step of `dtS` seconds at `now`.
// Monitoring or low power with a known frame: load above the floor raises the index (capped at 100)
// and the raw total, the peak is kept, any rest ends. Away or screen locked: the rest goes on, and
// after 180 s of it the index falls. Any other state ends a rest. `day` is always kept.
FatigueState tickFatigue(const FatigueState& state, const RunState& run, const std::optional<PostureFrame>& frame,
                         double dtS, Instant now, const Tuning& tuning);

// Settles a whole rest from `restStart` to `end` at once, for the time no frames were processed
// (away, screen locked): past the first 180 s of the rest the index falls by recoveryPerMin per
// minute, never below 0. The rest is over afterwards (no rest start); the raw total, the ratio, the
// peak and the day are kept. A rest start after `end` settles nothing.
FatigueState settleRest(const FatigueState& state, Instant restStart, Instant end, const Tuning& tuning);

}  // namespace ostrel
