#pragma once
#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "Domain/Calibration.hpp"
#include "Domain/DayLedger.hpp"
#include "Domain/LoadModel.hpp"
#include "Domain/PostureFrame.hpp"
#include "Domain/RunConditions.hpp"
#include "Domain/Settings.hpp"
#include "Domain/Tuning.hpp"
#include "Foundation/Time.hpp"
#include "Foundation/Uuid.hpp"

// The values of the nudge machinery: what the policy reads and decides, the day's nudge bookkeeping
// (held in memory only) and the user's answers. The policy itself is in Domain/NudgePolicy.hpp.
namespace ostrel {

// The gate state as the last evaluation or answer left it.
enum class ReminderGateState { suppressedCold, suppressedContextMismatch, suppressedCooldown, candidate, alert, idle };

template <>
struct RawNames<ReminderGateState> {
    static constexpr std::array<std::pair<ReminderGateState, std::string_view>, 6> table{{
        {ReminderGateState::suppressedCold, "suppressedCold"},
        {ReminderGateState::suppressedContextMismatch, "suppressedContextMismatch"},
        {ReminderGateState::suppressedCooldown, "suppressedCooldown"},
        {ReminderGateState::candidate, "candidate"},
        {ReminderGateState::alert, "alert"},
        {ReminderGateState::idle, "idle"},
    }};
};

// Why an evaluation produced no nudge; the policy never yields meetingMode.
enum class SuppressionReason {
    coldStart,
    contextMismatch,
    cooldown,
    insufficientSustain,
    belowThreshold,
    lowConfidence,
    quietHours,
    focusActive,
    meetingMode,
    notMonitoring,
};

template <>
struct RawNames<SuppressionReason> {
    static constexpr std::array<std::pair<SuppressionReason, std::string_view>, 10> table{{
        {SuppressionReason::coldStart, "coldStart"},
        {SuppressionReason::contextMismatch, "contextMismatch"},
        {SuppressionReason::cooldown, "cooldown"},
        {SuppressionReason::insufficientSustain, "insufficientSustain"},
        {SuppressionReason::belowThreshold, "belowThreshold"},
        {SuppressionReason::lowConfidence, "lowConfidence"},
        {SuppressionReason::quietHours, "quietHours"},
        {SuppressionReason::focusActive, "focusActive"},
        {SuppressionReason::meetingMode, "meetingMode"},
        {SuppressionReason::notMonitoring, "notMonitoring"},
    }};
};

// What became of a shown nudge.
enum class NudgeOutcome { unloaded, notNow, falseAlarm, closed, ignored };

template <>
struct RawNames<NudgeOutcome> {
    static constexpr std::array<std::pair<NudgeOutcome, std::string_view>, 5> table{{
        {NudgeOutcome::unloaded, "unloaded"},
        {NudgeOutcome::notNow, "notNow"},
        {NudgeOutcome::falseAlarm, "falseAlarm"},
        {NudgeOutcome::closed, "closed"},
        {NudgeOutcome::ignored, "ignored"},
    }};
};

// How a nudge is shown: the floating corner card (l2) or a silent system notification (l3).
enum class NudgeLevel { l2, l3 };

template <>
struct RawNames<NudgeLevel> {
    static constexpr std::array<std::pair<NudgeLevel, std::string_view>, 2> table{{
        {NudgeLevel::l2, "l2"},
        {NudgeLevel::l3, "l3"},
    }};
};

// The subject of a nudge. (The cases carry no member initialisers, so that the variant stays
// default-constructible inside the enclosing type; build them with braces.)
struct NudgeKind {
    // The neck load at the moment of the nudge and the everyday object of about its weight.
    struct LoadLead {
        double kg;
        ReferenceObject object;
        bool operator==(const LoadLead&) const = default;
    };
    // The whole-number fatigue index that reached the high-fatigue mark.
    struct FatigueRecovery {
        int fatigue;
        bool operator==(const FatigueRecovery&) const = default;
    };
    // A ready body text and who sent it; shown by the interface, produced by no part of the engine.
    struct Agent {
        std::string source;
        std::string body;
        bool operator==(const Agent&) const = default;
    };
    // The first nudge, while the one-time teaching card has not been seen.
    struct Teaching {
        bool operator==(const Teaching&) const = default;
    };

    std::variant<LoadLead, FatigueRecovery, Agent, Teaching> value;

    bool operator==(const NudgeKind&) const = default;
};

// The result of one evaluation: no nudge with the reason, or one card or notification.
struct NudgeDecision {
    struct None {
        std::set<SuppressionReason> suppressed;  // the policy always puts exactly one reason here
        bool operator==(const None&) const = default;
    };
    struct L2 {
        NudgeKind kind;
        bool operator==(const L2&) const = default;
    };
    struct L3 {
        NudgeKind kind;
        bool operator==(const L3&) const = default;
    };

    std::variant<None, L2, L3> value;

    bool operator==(const NudgeDecision&) const = default;
};

// One nudge that was shown.
struct NudgeInstance {
    Uuid id;  // fresh for every nudge; copied into the metrics of its answer
    NudgeLevel level = NudgeLevel::l2;
    NudgeKind kind;
    Instant shownAt{};
    double kgAtShow = 0;       // load of the frame that triggered it
    double fatigueAtShow = 0;  // unrounded
    double thresholdKg = 0;    // the heavy threshold in force, already raised by the sensitivity boost
    ReminderGateState gateState = ReminderGateState::alert;

    bool operator==(const NudgeInstance&) const = default;
};

// The measurements of one answer.
struct NudgeActionMetrics {
    Uuid nudgeID;
    int secondsToAction = 0;           // from shownAt to the answer, truncated toward zero
    std::optional<double> kgAtAction;  // absent without a known frame at hand
    std::optional<double> droppedKg;   // kgAtShow - kgAtAction, only for unloaded with a known frame

    bool operator==(const NudgeActionMetrics&) const = default;
};

// The day's nudge bookkeeping.
struct NudgeLedger {
    // The boost a false alarm sets (not adds).
    static constexpr double falseAlarmBoostPct = 10;

    DayKey day;
    std::optional<NudgeInstance> active;  // shown and not yet answered
    int shownToday = 0;
    std::optional<Instant> lastShownAt;  // base of the cooldown; answers leave it alone
    int ignoredStreak = 0;
    int falseAlarmsToday = 0;
    std::optional<Instant> optInAt;  // when nudges were switched on; survives the day change
    ReminderGateState gateState = ReminderGateState::idle;
    double sensitivityBoostPct = 0;  // raises the heavy threshold by this percentage

    // A ledger with nothing recorded for the day.
    static NudgeLedger fresh(DayKey day);
    // The ledger of a new day: fresh, but the opt-in time is kept.
    NudgeLedger forNewDay(DayKey newDay) const;

    bool operator==(const NudgeLedger&) const = default;
};

// The hysteresis state of the heavy zone; HeavyDwellState{} is not heavy with no candidate.
struct HeavyDwellState {
    bool isHeavy = false;
    std::optional<Instant> enterCandidateSince;  // while not heavy: the run at or above the threshold began
    std::optional<Instant> exitCandidateSince;   // while heavy: the run at or below the exit level began

    bool operator==(const HeavyDwellState&) const = default;
};

// The application's nudge settings as the engine holds them; the defaults are those held until the
// application pushes its own.
struct NudgeSettingsSnapshot {
    bool enabled = false;
    NudgeStyle style = NudgeStyle::standard;  // carried along; no engine decision depends on it
    int cooldownMinutes = 5;                  // outside strict mode
    bool l3Enabled = false;
    bool teachingShown = false;

    bool operator==(const NudgeSettingsSnapshot&) const = default;
};

// Everything one evaluation of the policy reads.
struct NudgeContext {
    NudgeSettingsSnapshot settings;
    NudgeLedger ledger;     // before this evaluation
    HeavyDwellState dwell;  // already advanced with this frame
    PostureFrame frame;
    double fatigue = 0;  // index, 0...100
    bool quietNow = false;
    bool focusActive = false;
    RunState run;
    Instant now{};
    BaselineSource baselineSource = BaselineSource::explicit_;
    double thresholdKg = 0;  // heavy threshold in force, already raised by the sensitivity boost
    Tuning tuning;
    bool contextMismatch = false;

    bool operator==(const NudgeContext&) const = default;
};

struct RecordedOutcome {
    NudgeLedger ledger;
    std::optional<NudgeActionMetrics> metrics;  // absent when no nudge was active

    bool operator==(const RecordedOutcome&) const = default;
};

// Books an answer against the active nudge and measures it; `frame` is the latest posture frame, if
// any. Without an active nudge the ledger comes back unchanged and there are no metrics. Every answer
// clears the active nudge and sets the gate idle; the cooldown keeps counting from the time shown.
RecordedOutcome recordNudgeOutcome(const NudgeLedger& ledger, NudgeOutcome outcome,
                                   const std::optional<PostureFrame>& frame, Instant now);

}  // namespace ostrel
