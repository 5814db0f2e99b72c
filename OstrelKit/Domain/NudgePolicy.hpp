#pragma once
#include <functional>
#include <optional>

#include "Domain/Nudge.hpp"
#include "Domain/PostureFrame.hpp"
#include "Domain/Settings.hpp"
#include "Domain/Tuning.hpp"
#include "Foundation/Time.hpp"
#include "Foundation/Uuid.hpp"

// When the user is nudged about a heavy neck load: the heavy-zone hysteresis, the chain of gates
// with its one decision or one reason, and the quiet-hours test. Pure functions; `now` comes in.
namespace ostrel {

struct NudgePolicy {
    // Confidence a frame needs to fire a nudge, outside and inside strict mode.
    static constexpr double confidenceGate = 0.75;
    static constexpr double strictConfidenceGate = 0.80;
    // Cooldown in strict mode, replacing the user's.
    static constexpr double strictCooldownS = 600;
    // Strict mode lasts this long after nudges were switched on (48 hours).
    static constexpr double strictAfterOptInS = 172'800;
    // Ignored cards in a row that are tolerated before nudges move to L3 (when allowed).
    static constexpr int ignoredBeforeL3 = 2;
};

// Confirms or releases the heavy zone. Entering needs heavyEnterS of frames at or above the threshold;
// leaving needs heavyExitS of frames at or below the exit level, threshold - heavyExitDeltaKg but never
// below the lightest load a frame can carry (LoadModel::minKg), so a heavy state can always be left.
// An unknown frame keeps isHeavy and breaks any running candidate.
HeavyDwellState nextHeavyDwell(const HeavyDwellState& state, const PostureFrame& frame, double thresholdKg, Instant now,
                               const Tuning& tuning);

// Where fresh nudge identifiers come from; tests inject a fixed sequence.
using NudgeIdGenerator = std::function<Uuid()>;

struct NudgeEvaluation {
    NudgeDecision decision;
    NudgeLedger ledger;  // to keep

    bool operator==(const NudgeEvaluation&) const = default;
};

// Runs the gates in their fixed order; the first that holds gives no nudge with exactly its one reason
// and sets only the ledger's gate state. When all pass, exactly one nudge fires and becomes the active one.
NudgeEvaluation evaluateNudge(const NudgeContext& context, const NudgeIdGenerator& newId = Uuid::random);

// Whether a minute of the local day (0...1439) lies in the quiet hours: start <= m < end, or over
// midnight m >= start or m < end; equal ends make an empty window; absent hours are never quiet.
bool isQuietNow(int minuteOfDay, const std::optional<QuietHours>& quietHours);

}  // namespace ostrel
