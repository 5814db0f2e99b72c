/*
 * Builds the snapshot that MCP readers see from one engine update plus the settings, tuning,
 * pending requests, streak, version and time that the caller passes in. buildSnapshot fills the
 * live current and frame blocks only while monitoring with a known frame, and always fills the
 * header fields, fatigue, today's summary, settings and tunable config. Small helpers turn domain
 * values into snapshot words: the run state by its variant index, the unavailable reason by
 * visiting it, the lean as "left" or "right", and a gated angle as optional degrees.
 */
#include "MCPShared/SnapshotBuilder.hpp"

#include <cmath>

#include "Domain/LoadModel.hpp"
#include "Foundation/Numbers.hpp"
#include "Foundation/OstrelJSON.hpp"
#include "MCPShared/SnakeCase.hpp"

namespace ostrel {

namespace {

// Rounded half away from zero into an integer, without ever casting a value that does not fit.
std::int64_t roundedInt(double value) {
    // std::round rounds halves away from zero (2.5 gives 3, -2.5 gives -3), and clampedTrunc then
    // turns that double into an int64.
    return clampedTrunc<std::int64_t>(std::round(value));
}

// An absent lean stays absent rather than becoming a word; any direction other than left reads
// "right".
std::optional<std::string> leanWord(const std::optional<LeanDirection>& lean) {
    if (!lean) return std::nullopt;
    return *lean == LeanDirection::left ? "left" : "right";
}

// The angle's degrees when it is valid.
std::optional<double> validDeg(const GatedAngle& angle) {
    // get_if returns null for every alternative except Valid, so each other case of the gated
    // angle reads as nothing.
    if (const auto* valid = std::get_if<GatedAngle::Valid>(&angle.value)) return valid->deg;
    return std::nullopt;
}

CurrentBlock currentBlock(const DerivedFrame& f, const SettingsBlock& settings) {
    // Only the exact text "lb" selects pounds; "LB", "" or any other word displays kilograms.
    WeightUnit unit = settings.unit == "lb" ? WeightUnit::lb : WeightUnit::kg;
    // The returned category is used as an index into referenceObjectWords; .at checks it and
    // throws std::out_of_range rather than reading past the table.
    auto object = static_cast<std::size_t>(referenceObjectForKg(f.loadKg));
    return CurrentBlock{
        .neckLoadKg = f.loadKg,
        .neckLoadDisplay = displayWeight(f.loadKg, unit),
        .forwardTiltDeg = f.tiltDeg,
        .referenceObject = std::string(CurrentBlock::referenceObjectWords.at(object)),
        .confidence = f.confidence,
    };
}

FrameBlock frameBlock(const DerivedFrame& f) {
    // Each valid flag is taken from the same optional as its degrees, so a flag and its value
    // never disagree.
    std::optional<double> yaw = validDeg(f.htYaw);
    std::optional<double> roll = validDeg(f.htRoll);
    return FrameBlock{
        .tiltDeg = f.tiltDeg,
        .loadKg = f.loadKg,
        .htPitchDeg = f.htPitchDeg,
        .htYawDeg = yaw,
        .htYawValid = yaw.has_value(),
        .htRollDeg = roll,
        .htRollValid = roll.has_value(),
        .shoulderElev = f.shoulderElev,
        .forwardHead = f.patterns.forwardHead,
        .lean = leanWord(f.patterns.lean),
        .shoulderTilt = f.patterns.shoulderTilt,
        .presence = f.presence,
        .confidence = f.confidence,
    };
}

TuningConfigBlock configBlock(const Tuning& tuning, const std::vector<PendingTuningRequest>& pending) {
    // Pending requests pass through unchanged; tunables start empty and get one entry per key in
    // allTuningKeys.
    TuningConfigBlock config{.tunables = {}, .pendingRequests = pending};
    for (TuningKey key : allTuningKeys) {
        ClosedRange allowed = range(key);
        // The key's raw name is snake-cased, so each capital becomes "_" plus its lower-case form,
        // and the value comes from tuningValue, so unset keys get its fallback.
        config.tunables[snakeCase(rawValue(key))] = TunableEntry{
            .value = tuningValue(tuning, key),
            .range = {allowed.lowerBound, allowed.upperBound},
            .source = std::string(rawValue(tuning.source(key))),
        };
    }
    return config;
}

}  // namespace

std::string runStateString(const RunState& state) {
    // This fails the build if a run state is added without a word. It checks only the count, so
    // the words must also follow the variant's case order.
    static_assert(std::variant_size_v<decltype(state.value)> == MCPSnapshot::runStateWords.size(),
                  "one word per run state, in case order");
    // index() is the case's position, so the first alternative reads runStateWords[0].
    return std::string(MCPSnapshot::runStateWords.at(state.value.index()));
}

std::optional<std::string> unavailableReasonString(const RunState& state) {
    // Every state other than Unavailable gives nothing; for Unavailable, the visit returns one
    // fixed word per reason case.
    const auto* unavailable = std::get_if<RunState::Unavailable>(&state.value);
    if (!unavailable) return std::nullopt;
    return std::visit(overloaded{
                          [](const UnavailableReason::PermissionDenied&) { return "permission_denied"; },
                          [](const UnavailableReason::NoCamera&) { return "no_camera"; },
                          [](const UnavailableReason::CameraInUse&) { return "camera_in_use"; },
                      },
                      unavailable->reason.value);
}

double tuningValue(const Tuning& tuning, TuningKey key) {
    // Whichever key is unset, the fallback is personalThresholdShownKg.
    return tuning.value(key).value_or(Tuning::personalThresholdShownKg);
}

MCPSnapshot buildSnapshot(const EngineUpdate& update, const SettingsBlock& settings, const Tuning& tuning,
                          const std::vector<PendingTuningRequest>& pending, const StreakInfo& streak,
                          const std::string& appVersion, Instant now) {
    MCPSnapshot s;
    const DerivedFrame* live = nullptr;
    // The live frame needs all three: the monitoring state, a frame in the update, and a non-null
    // known(). Otherwise current and frame keep their defaults.
    if (update.runState.is<RunState::Monitoring>() && update.frame) live = update.frame->known();
    if (live) {
        s.current = currentBlock(*live, settings);
        s.frame = frameBlock(*live);
    }

    // The header fields are filled in every run state, including the unavailable reason, which is
    // set only for Unavailable.
    s.schemaVersion = MCPSnapshot::currentSchemaVersion;
    s.updatedAt = now;
    s.appVersion = appVersion;
    s.runState = runStateString(update.runState);
    s.unavailableReason = unavailableReasonString(update.runState);

    double f = update.fatigue.fatigue;
    // The daily ratio is scaled before rounding, so 0.875 gives 88. highThreshold goes through
    // clampedTrunc without std::round, so a setting of 79.9 gives 79.
    s.fatigue = FatigueBlock{
        .fatigueIndex = roundedInt(f),
        .headroom = roundedInt(100.0 - f),  // from the unrounded index: 42.5 gives 43 and 58
        .dailyLoadRatioPct = roundedInt(update.fatigue.dailyLoadRatio * 100.0),
        .risingPerHour = std::nullopt,
        .etaToHighMin = std::nullopt,
        .highThreshold = clampedTrunc<std::int64_t>(tuning.highFatigue),
    };

    const DayLedger& day = update.todayLedger;
    const auto& peak = update.fatigue.peak;  // the update's own fatigue, not the ledger's copy
    // Minutes are whole divisions, so 119 s gives 1. healthyPct is 0 when nothing was monitored,
    // which avoids a division by zero; otherwise 1800 healthy of 3600 monitored seconds gives 50.
    // The peak's kg and time are both present or both absent.
    s.today = TodaySummaryBlock{
        .date = day.date.text(),
        .monitoredMin = day.monitoredSeconds / 60,
        .healthyPct = day.monitoredSeconds < 1
                          ? 0
                          : roundedInt(static_cast<double>(day.healthySeconds) / day.monitoredSeconds * 100.0),
        .avgKg = 0,
        .peakKg = peak ? std::optional(peak->kg) : std::nullopt,
        .peakAt = peak ? std::optional(OstrelJSON::formatDate(peak->at)) : std::nullopt,
        .heavyMin = day.heavySeconds / 60,
        .nudges = day.nudgesShown,
        .unloads = day.unloads,
        .streakDays = streak.current,
    };

    s.settings = settings;
    // settings are copied as given, and the config is rebuilt from tuning on every call.
    s.config = configBlock(tuning, pending);
    return s;
}

}  // namespace ostrel
