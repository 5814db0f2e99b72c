#pragma once
#include "Domain/RunConditions.hpp"
#include "Foundation/Time.hpp"

// The engine's run-state machine: pure functions over the run conditions. They keep nothing
// between calls and read no clock.
namespace ostrel {

// The conditions after one event. `now` is accepted and not consulted.
RunConditions reduceConditions(const RunConditions& conditions, const RunEvent& event, Instant now);

// The one state the interface shows: paused, relief session, screen locked, clamshell,
// unavailable, uncalibrated, low power, away, monitoring — the first that holds.
RunState deriveRunState(const RunConditions& conditions);

// How the camera must run: off (paused, screen locked, clamshell, unavailable), presence only
// while the person is away, bursts in low power, else full.
CapturePolicy deriveCapturePolicy(const RunConditions& conditions);

// Where `now` falls in the low-power cycle of Tuning::lowPowerBurstS of capture in every
// Tuning::lowPowerBurstS + Tuning::lowPowerGapS seconds, counted from the schedule's anchor
// (also for moments before it).
BurstPhase burstPhase(const BurstSchedule& schedule, Instant now);

}  // namespace ostrel
