#pragma once
#include <optional>
#include <string>
#include <vector>

#include "Domain/DayLedger.hpp"
#include "Domain/RunConditions.hpp"
#include "Domain/Tuning.hpp"
#include "Engine/EngineUpdate.hpp"
#include "Foundation/Time.hpp"
#include "MCPShared/MCPSnapshot.hpp"

// Turns one engine update and the application's own state into the snapshot the MCP server reads.
// Pure: no files, no clock, no shared state; the caller hands in every input, the time included.
namespace ostrel {

// The snapshot of `update` at `now`. Of the update it reads the run state, the newest frame (never
// the held one), the fatigue and today's ledger; of the streak only its current length. The live
// blocks are present only while monitoring with a known frame. "avg_kg" is 0 and "baseline_source",
// "rising_per_hour" and "eta_to_high_min" are left out. A fatigue figure that is not a finite number
// or does not fit an integer when rounded is written as 0 (NaN) or the nearest 64-bit bound (infinities).
MCPSnapshot buildSnapshot(const EngineUpdate& update, const SettingsBlock& settings, const Tuning& tuning,
                          const std::vector<PendingTuningRequest>& pending, const StreakInfo& streak,
                          const std::string& appVersion, Instant now);

// The run state as one word ("monitoring", "screen_locked", ...), whatever its case carries.
std::string runStateString(const RunState& state);
// Why the camera is unusable ("permission_denied", "no_camera", "camera_in_use") for the unavailable
// state; nothing for every other state.
std::optional<std::string> unavailableReasonString(const RunState& state);
// A tunable's value in force; an unset personal threshold reads 12.
double tuningValue(const Tuning& tuning, TuningKey key);

}  // namespace ostrel
