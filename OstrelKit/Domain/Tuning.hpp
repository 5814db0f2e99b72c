#pragma once
#include <array>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "Foundation/OstrelJSON.hpp"
#include "Foundation/RawNames.hpp"
#include "Foundation/Result.hpp"
#include "Foundation/Uuid.hpp"

namespace ostrel {

// A closed interval of doubles; both bounds belong to it. NaN lies in no interval.
struct ClosedRange {
    double lowerBound = 0;
    double upperBound = 0;
    bool contains(double v) const { return lowerBound <= v && v <= upperBound; }
    bool operator==(const ClosedRange&) const = default;
};

// The tunables an agent may ask to change. The order is the order in which they are listed to the
// outside (tool schemas, snapshots); it differs from the field order of Tuning.
enum class TuningKey {
    personalThresholdKg,
    emaHalfLifeS,
    fatigueFloorKg,
    dailyFatigueCapacity,
    recoveryPerMin,
    highFatigue,
    heavyEnterS,
    heavyExitDeltaKg,
    heavyExitS,
};

template <>
struct RawNames<TuningKey> {
    static constexpr std::array<std::pair<TuningKey, std::string_view>, 9> table{{
        {TuningKey::personalThresholdKg, "personalThresholdKg"},
        {TuningKey::emaHalfLifeS, "emaHalfLifeS"},
        {TuningKey::fatigueFloorKg, "fatigueFloorKg"},
        {TuningKey::dailyFatigueCapacity, "dailyFatigueCapacity"},
        {TuningKey::recoveryPerMin, "recoveryPerMin"},
        {TuningKey::highFatigue, "highFatigue"},
        {TuningKey::heavyEnterS, "heavyEnterS"},
        {TuningKey::heavyExitDeltaKg, "heavyExitDeltaKg"},
        {TuningKey::heavyExitS, "heavyExitS"},
    }};
};

// The nine keys in their listing order (personalThresholdKg first, heavyExitS last).
inline constexpr std::array<TuningKey, 9> allTuningKeys = allCases<TuningKey>();

// The allowed values of a key, both bounds included.
ClosedRange range(TuningKey key);

// Where the current value of a tunable came from.
enum class TuningSource { default_, user, mcp, slouchCapture };

template <>
struct RawNames<TuningSource> {
    static constexpr std::array<std::pair<TuningSource, std::string_view>, 4> table{{
        {TuningSource::default_, "default"},
        {TuningSource::user, "user"},
        {TuningSource::mcp, "mcp"},
        {TuningSource::slouchCapture, "slouchCapture"},
    }};
};

// All constants of the engine: the instance fields may change while it runs (through
// applyTuningPatch only); the static members are fixed and never stored.
struct Tuning {
    double emaHalfLifeS = 1.5;
    double heavyEnterS = 20;
    double heavyExitDeltaKg = 2.0;
    double heavyExitS = 10;
    double fatigueFloorKg = 5.4;
    double dailyFatigueCapacity = 1080;         // kilogram-minutes above the floor per 100 fatigue points
    double recoveryPerMin = 0.4;                // fatigue points per minute of rest
    double highFatigue = 80;                    // fatigue points
    std::optional<double> personalThresholdKg;  // absent: the calibration profile's threshold applies
    std::map<TuningKey, TuningSource> sources;  // a key without an entry counts as default

    // The defaults above, no personal threshold, no sources. Returns a fresh copy.
    static Tuning defaults() { return Tuning{}; }

    // The current value of a key; nothing only for an absent personalThresholdKg.
    std::optional<double> value(TuningKey key) const;
    // Where the key's value came from (default when there is no entry).
    TuningSource source(TuningKey key) const;

    // Coded form (keyed, through the shared coder): the field names in snake case; sources as a flat
    // array [key, source, key, source, ...] of raw values; personal_threshold_kg only when present.
    OstrelJSON::Json toJson() const;
    static Tuning fromJson(const OstrelJSON::Json& json);

    bool operator==(const Tuning&) const = default;

    // Number shown for an absent personal threshold where a number is required.
    static constexpr double personalThresholdShownKg = 12;

    // ---- Fixed constants ----
    static constexpr double captureFps = 7;
    static constexpr double awayAfterS = 60;
    static constexpr double restDelayMin = 3;
    static constexpr double dailyLoadBudgetKgMin = 1730;
    static constexpr double confidenceGate = 0.5;
    static constexpr double unknownRecoveryS = 2;
    static constexpr double displayHoldS = 2;
    static constexpr double presenceSampleHz = 0.5;
    static constexpr double presenceMinConfidence = 0.3;
    static constexpr int presenceAbsentMisses = 3;
    static constexpr double lowPowerBurstS = 3;
    static constexpr double lowPowerGapS = 42;
    static constexpr int autoPoolDays = 3;
    static constexpr int autoMinWindows = 30;
    static constexpr double autoMinSpanMin = 20;
    static constexpr double autoBaselinePct = 15;
    static constexpr double autoSlouchPct = 85;
    static constexpr int inferStride = 3;
    static constexpr double calibrationSeconds = 10;
    static constexpr double slouchSeconds = 5;
    static constexpr double calibrationMinConfidenceMedian = 0.52;
    static constexpr double calibrationMaxMeanJumpDeg = 2.5;
    static constexpr double forwardHeadMinDeg = 15;
    static constexpr double leanMinDeg = 8;
    static constexpr double shoulderTiltMin = 6;
    static constexpr double brightnessGuardMeanMax = 2.0;
    static constexpr double brightnessGuardStdMax = 1.0;
    static constexpr double brightnessGuardPeakMax = 24.0;
    static constexpr double snapshotStaleAfterS = 10;
};

// One requested change of a tunable: a value, or no value to go back to the default.
struct TuningPatch {
    TuningKey key = TuningKey::personalThresholdKg;
    std::optional<double> value;
    Uuid requestID;  // the caller's bookkeeping; not read when the patch is applied

    // Keys "key", "value" (only when present), "request_id".
    OstrelJSON::Json toJson() const;
    static TuningPatch fromJson(const OstrelJSON::Json& json);

    bool operator==(const TuningPatch&) const = default;
};

// Why a change of a tunable is refused.
struct TuningError {
    // A key text that names no TuningKey (for callers that start from text).
    struct UnknownKey {
        std::string key;
        bool operator==(const UnknownKey&) const = default;
    };
    // The value (or NaN, or an infinity) lies outside the key's range.
    struct OutOfRange {
        TuningKey key = TuningKey::personalThresholdKg;
        ClosedRange allowed;
        bool operator==(const OutOfRange&) const = default;
    };
    std::variant<UnknownKey, OutOfRange> reason;

    bool operator==(const TuningError&) const = default;
};

// The one way a running engine's tunables change: the changed copy, or why it was refused (the
// input is then to be kept as it was). Accepted values record the source mcp; a reset records an
// explicit default entry.
Result<Tuning, TuningError> applyTuningPatch(const Tuning& tuning, const TuningPatch& patch);

}  // namespace ostrel
