/*
 * Gives every analytics event a typed payload and turns a payload into flat parameters. A payload
 * either lists its fields as a tuple of PayloadField entries returned by fields(), or supplies
 * params() itself; the AnalyticsPayload concept requires one of the two plus a static name.
 * payloadParams picks params() when present and otherwise fieldParams. fieldParams walks the tuple
 * left to right and hands each member's value to the put overload that matches its type.
 * AllPayloads lists the 36 payload types, and PayloadRegistry exposes their names in that order.
 */
#pragma once
#include <array>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "Analytics/AnalyticsEvent.hpp"
#include "MCPShared/SnakeCase.hpp"

// The typed payload of every analytics event. A payload names its event (`name`) and gives the
// flat parameters of its stored fields: a field table per payload stands in for reflection, each
// entry being the field's name and member; the written key is snakeCase(name) ("messageKey" ->
// "message_key"), an empty optional is left out, and the value keeps its type (Bool -> bool,
// Int -> int, Double -> double, String -> string).
namespace ostrel {

// One entry of a field table: the member's name as spelled in code, before snake casing, and a
// pointer to that member, so fieldParams can read any payload's fields without naming them.
template <typename P, typename T>
struct PayloadField {
    std::string_view name;
    // T is the member's declared type, which decides which put overload stores the value and so
    // which variant case it becomes.
    T P::*member;
};

// Deduces P and T from the member pointer, so a table entry needs no template arguments. The name
// comes from the macro's stringizing, a string literal with static storage, so the view never
// dangles.
template <typename P, typename T>
constexpr PayloadField<P, T> payloadField(std::string_view name, T P::*member) {
    return {name, member};
}

namespace payload_detail {

// Each overload stores the value as the variant case of its own type, so an int64 field stays an
// integer and a double stays a double even when whole. Because of insert_or_assign, a later field
// whose key comes out the same replaces an earlier one.
inline void put(AnalyticsParams& params, std::string key, bool value) {
    params.insert_or_assign(std::move(key), value);
}
inline void put(AnalyticsParams& params, std::string key, std::int64_t value) {
    params.insert_or_assign(std::move(key), value);
}
inline void put(AnalyticsParams& params, std::string key, double value) {
    params.insert_or_assign(std::move(key), value);
}
// The string is copied into the map; the payload itself is left untouched.
inline void put(AnalyticsParams& params, std::string key, const std::string& value) {
    params.insert_or_assign(std::move(key), value);
}
// An empty optional adds no key at all, not a null. A set one forwards its value to a plain
// overload, so an optional<double> holding 0.5 adds a double.
template <typename T>
void put(AnalyticsParams& params, std::string key, const std::optional<T>& value) {
    if (value) put(params, std::move(key), *value);
}

}  // namespace payload_detail

// The parameters from a payload's field table, in field order.
template <typename P>
AnalyticsParams fieldParams(const P& payload) {
    AnalyticsParams params;
    // std::apply unpacks the tuple from fields() into the lambda's pack, and the comma fold calls
    // put once per entry, left to right. With an empty table the fold is empty and params stays
    // empty.
    std::apply(
        [&](const auto&... field) {
            (payload_detail::put(params, snakeCase(field.name), payload.*(field.member)), ...);
        },
        P::fields());
    // std::map hands keys back sorted, not in field order; field order only decides which of two
    // equal keys survives.
    return params;
}

// Checks only that P::fields() can be called; the types of the entries are checked when
// fieldParams is instantiated.
template <typename P>
concept HasFieldTable = requires {
    P::fields();
};

// The return type must be exactly AnalyticsParams; a params() that returns something merely
// convertible does not qualify.
template <typename P>
concept HasOwnParams = requires(const P& p) {
    { p.params() } -> std::same_as<AnalyticsParams>;
};

// A payload names its event and has either a field table or parameters of its own.
template <typename P>
concept AnalyticsPayload = std::convertible_to<decltype(P::name), EventName> &&(HasFieldTable<P> || HasOwnParams<P>);

// The payload's parameters, computed afresh from its current field values.
template <AnalyticsPayload P>
AnalyticsParams payloadParams(const P& payload) {
    // Chosen at compile time, and params() wins when a payload has both. AnalyticsToggledPayload
    // is the only type in AllPayloads without a field table.
    if constexpr (HasOwnParams<P>)
        return payload.params();
    else
        return fieldParams(payload);
}

// The field table's entry for `member`, named exactly as the member is spelled.
#define OSTREL_PAYLOAD_FIELD(Payload, member) ::ostrel::payloadField(#member, &Payload::member)

// Example: {true, 12} gives two parameters, a bool and an integer, under the snake-cased names of
// firstLaunch and daysSinceInstall.
struct AppLaunchedPayload {
    bool firstLaunch = false;
    std::int64_t daysSinceInstall = 0;

    // The event this payload records. track and trackNow put P::name into the event, and the
    // concept requires it to convert to EventName.
    static constexpr EventName name = EventName::appLaunched;
    // Each entry pairs a member's spelling with its pointer; the tuple's order is the order in
    // which put is called.
    static constexpr auto fields() {
        return std::tuple{OSTREL_PAYLOAD_FIELD(AppLaunchedPayload, firstLaunch),
                          OSTREL_PAYLOAD_FIELD(AppLaunchedPayload, daysSinceInstall)};
    }
    // Defaulted: compares every member in declaration order.
    bool operator==(const AppLaunchedPayload&) const = default;
};

// Both fields are always written: step as an integer and stepName as a string, possibly empty.
struct OnboardingStepViewedPayload {
    std::int64_t step = 0;
    std::string stepName;

    static constexpr EventName name = EventName::onboardingStepViewed;
    static constexpr auto fields() {
        return std::tuple{OSTREL_PAYLOAD_FIELD(OnboardingStepViewedPayload, step),
                          OSTREL_PAYLOAD_FIELD(OnboardingStepViewedPayload, stepName)};
    }
    bool operator==(const OnboardingStepViewedPayload&) const = default;
};

// All four fields are written on every event, the two bools included when false.
struct OnboardingCompletedPayload {
    std::int64_t durationS = 0;
    bool nudgesOptIn = false;
    bool slouchCaptured = false;
    std::string unit;

    static constexpr EventName name = EventName::onboardingCompleted;
    static constexpr auto fields() {
        return std::tuple{OSTREL_PAYLOAD_FIELD(OnboardingCompletedPayload, durationS),
                          OSTREL_PAYLOAD_FIELD(OnboardingCompletedPayload, nudgesOptIn),
                          OSTREL_PAYLOAD_FIELD(OnboardingCompletedPayload, slouchCaptured),
                          OSTREL_PAYLOAD_FIELD(OnboardingCompletedPayload, unit)};
    }
    bool operator==(const OnboardingCompletedPayload&) const = default;
};

struct OnboardingAbandonedPayload {
    // Written as an integer, zero included.
    std::int64_t lastStep = 0;

    static constexpr EventName name = EventName::onboardingAbandoned;
    static constexpr auto fields() { return std::tuple{OSTREL_PAYLOAD_FIELD(OnboardingAbandonedPayload, lastStep)}; }
    bool operator==(const OnboardingAbandonedPayload&) const = default;
};

struct PermissionCameraPayload {
    bool granted = false;

    static constexpr EventName name = EventName::permissionCamera;
    static constexpr auto fields() { return std::tuple{OSTREL_PAYLOAD_FIELD(PermissionCameraPayload, granted)}; }
    bool operator==(const PermissionCameraPayload&) const = default;
};

// Its two optionals make the parameter count run from two to four, since an empty one leaves its
// key out.
struct CalibrationResultPayload {
    bool success = false;
    std::optional<std::string> failureReason;
    std::optional<double> confMedian;
    std::int64_t durationS = 0;

    static constexpr EventName name = EventName::calibrationResult;
    static constexpr auto fields() {
        return std::tuple{OSTREL_PAYLOAD_FIELD(CalibrationResultPayload, success),
                          OSTREL_PAYLOAD_FIELD(CalibrationResultPayload, failureReason),
                          OSTREL_PAYLOAD_FIELD(CalibrationResultPayload, confMedian),
                          OSTREL_PAYLOAD_FIELD(CalibrationResultPayload, durationS)};
    }
    bool operator==(const CalibrationResultPayload&) const = default;
};

struct SlouchCapturePayload {
    bool captured = false;
    // When set, written as the integer case, never as a double.
    std::optional<std::int64_t> slouchTiltDeg;

    static constexpr EventName name = EventName::slouchCapture;
    static constexpr auto fields() {
        return std::tuple{OSTREL_PAYLOAD_FIELD(SlouchCapturePayload, captured),
                          OSTREL_PAYLOAD_FIELD(SlouchCapturePayload, slouchTiltDeg)};
    }
    bool operator==(const SlouchCapturePayload&) const = default;
};

// No fields: fields() returns an empty tuple, so the event carries an empty params map.
struct TeachingCardShownPayload {
    static constexpr EventName name = EventName::teachingCardShown;
    static constexpr auto fields() { return std::tuple<>{}; }
    bool operator==(const TeachingCardShownPayload&) const = default;
};

// Both members are integers and are always written.
struct AutoBaselineEstablishedPayload {
    std::int64_t windows = 0;
    std::int64_t spanMin = 0;

    static constexpr EventName name = EventName::autoBaselineEstablished;
    static constexpr auto fields() {
        return std::tuple{OSTREL_PAYLOAD_FIELD(AutoBaselineEstablishedPayload, windows),
                          OSTREL_PAYLOAD_FIELD(AutoBaselineEstablishedPayload, spanMin)};
    }
    bool operator==(const AutoBaselineEstablishedPayload&) const = default;
};

// Four integers, always written, zero included.
struct RunStateDailyPayload {
    std::int64_t monitoredMin = 0;
    std::int64_t awayMin = 0;
    std::int64_t pausedMin = 0;
    std::int64_t unknownRatioPct = 0;

    static constexpr EventName name = EventName::runStateDaily;
    static constexpr auto fields() {
        return std::tuple{OSTREL_PAYLOAD_FIELD(RunStateDailyPayload, monitoredMin),
                          OSTREL_PAYLOAD_FIELD(RunStateDailyPayload, awayMin),
                          OSTREL_PAYLOAD_FIELD(RunStateDailyPayload, pausedMin),
                          OSTREL_PAYLOAD_FIELD(RunStateDailyPayload, unknownRatioPct)};
    }
    bool operator==(const RunStateDailyPayload&) const = default;
};

// Each member is written as an integer, zero included.
struct NudgeSuppressedDailyPayload {
    std::int64_t quietHours = 0;
    std::int64_t cooldown = 0;
    std::int64_t focus = 0;
    std::int64_t contextMismatch = 0;

    static constexpr EventName name = EventName::nudgeSuppressedDaily;
    static constexpr auto fields() {
        return std::tuple{OSTREL_PAYLOAD_FIELD(NudgeSuppressedDailyPayload, quietHours),
                          OSTREL_PAYLOAD_FIELD(NudgeSuppressedDailyPayload, cooldown),
                          OSTREL_PAYLOAD_FIELD(NudgeSuppressedDailyPayload, focus),
                          OSTREL_PAYLOAD_FIELD(NudgeSuppressedDailyPayload, contextMismatch)};
    }
    bool operator==(const NudgeSuppressedDailyPayload&) const = default;
};

struct PresenceCorrectionPayload {
    std::int64_t awayMisfires = 0;

    static constexpr EventName name = EventName::presenceCorrection;
    static constexpr auto fields() { return std::tuple{OSTREL_PAYLOAD_FIELD(PresenceCorrectionPayload, awayMisfires)}; }
    bool operator==(const PresenceCorrectionPayload&) const = default;
};

// Seven fields, of which only kg is optional; without it the event has six parameters.
struct NudgeShownPayload {
    std::string level;
    std::string kind;
    std::optional<double> kg;
    std::int64_t fatigue = 0;
    std::string gateState;
    std::string baselineSource;
    // Always written, as the double case, even when zero.
    double thresholdKg = 0;

    static constexpr EventName name = EventName::nudgeShown;
    static constexpr auto fields() {
        return std::tuple{OSTREL_PAYLOAD_FIELD(NudgeShownPayload, level),
                          OSTREL_PAYLOAD_FIELD(NudgeShownPayload, kind),
                          OSTREL_PAYLOAD_FIELD(NudgeShownPayload, kg),
                          OSTREL_PAYLOAD_FIELD(NudgeShownPayload, fatigue),
                          OSTREL_PAYLOAD_FIELD(NudgeShownPayload, gateState),
                          OSTREL_PAYLOAD_FIELD(NudgeShownPayload, baselineSource),
                          OSTREL_PAYLOAD_FIELD(NudgeShownPayload, thresholdKg)};
    }
    bool operator==(const NudgeShownPayload&) const = default;
};

// kgAtAction and droppedKg are left out of params independently whenever they are empty.
struct NudgeActionPayload {
    std::string action;
    std::int64_t secondsToAction = 0;
    std::optional<double> kgAtAction;
    std::optional<double> droppedKg;

    static constexpr EventName name = EventName::nudgeAction;
    static constexpr auto fields() {
        return std::tuple{
            OSTREL_PAYLOAD_FIELD(NudgeActionPayload, action), OSTREL_PAYLOAD_FIELD(NudgeActionPayload, secondsToAction),
            OSTREL_PAYLOAD_FIELD(NudgeActionPayload, kgAtAction), OSTREL_PAYLOAD_FIELD(NudgeActionPayload, droppedKg)};
    }
    bool operator==(const NudgeActionPayload&) const = default;
};

// runState is always present; zone only when it is set.
struct PopoverOpenedPayload {
    std::string runState;
    std::optional<std::string> zone;

    static constexpr EventName name = EventName::popoverOpened;
    static constexpr auto fields() {
        return std::tuple{OSTREL_PAYLOAD_FIELD(PopoverOpenedPayload, runState),
                          OSTREL_PAYLOAD_FIELD(PopoverOpenedPayload, zone)};
    }
    bool operator==(const PopoverOpenedPayload&) const = default;
};

// Three fields, all always written: one integer and two strings.
struct CameraPeekPayload {
    std::int64_t durationS = 0;
    std::string endedBy;
    std::string context;

    static constexpr EventName name = EventName::cameraPeek;
    static constexpr auto fields() {
        return std::tuple{OSTREL_PAYLOAD_FIELD(CameraPeekPayload, durationS),
                          OSTREL_PAYLOAD_FIELD(CameraPeekPayload, endedBy),
                          OSTREL_PAYLOAD_FIELD(CameraPeekPayload, context)};
    }
    bool operator==(const CameraPeekPayload&) const = default;
};

// Carries no parameters; its event has an empty params map.
struct DashboardOpenedPayload {
    static constexpr EventName name = EventName::dashboardOpened;
    static constexpr auto fields() { return std::tuple<>{}; }
    bool operator==(const DashboardOpenedPayload&) const = default;
};

struct TrendsLockedViewedPayload {
    static constexpr EventName name = EventName::trendsLockedViewed;
    static constexpr auto fields() { return std::tuple<>{}; }
    bool operator==(const TrendsLockedViewedPayload&) const = default;
};

struct FakeDoorTeaserClickedPayload {
    std::string surface;

    static constexpr EventName name = EventName::fakeDoorTeaserClicked;
    static constexpr auto fields() { return std::tuple{OSTREL_PAYLOAD_FIELD(FakeDoorTeaserClickedPayload, surface)}; }
    bool operator==(const FakeDoorTeaserClickedPayload&) const = default;
};

// signedIn is written even when false.
struct NotifyMeSubmittedPayload {
    std::string surface;
    bool signedIn = false;

    static constexpr EventName name = EventName::notifyMeSubmitted;
    static constexpr auto fields() {
        return std::tuple{OSTREL_PAYLOAD_FIELD(NotifyMeSubmittedPayload, surface),
                          OSTREL_PAYLOAD_FIELD(NotifyMeSubmittedPayload, signedIn)};
    }
    bool operator==(const NotifyMeSubmittedPayload&) const = default;
};

struct NotifyMeDismissedPayload {
    std::string surface;

    static constexpr EventName name = EventName::notifyMeDismissed;
    static constexpr auto fields() { return std::tuple{OSTREL_PAYLOAD_FIELD(NotifyMeDismissedPayload, surface)}; }
    bool operator==(const NotifyMeDismissedPayload&) const = default;
};

struct SettingsOpenedPayload {
    std::string tab;

    static constexpr EventName name = EventName::settingsOpened;
    static constexpr auto fields() { return std::tuple{OSTREL_PAYLOAD_FIELD(SettingsOpenedPayload, tab)}; }
    bool operator==(const SettingsOpenedPayload&) const = default;
};

// value is a std::string, so it reaches params as the string case whatever the setting holds.
struct SettingChangedPayload {
    std::string key;
    std::string value;

    static constexpr EventName name = EventName::settingChanged;
    static constexpr auto fields() {
        return std::tuple{OSTREL_PAYLOAD_FIELD(SettingChangedPayload, key),
                          OSTREL_PAYLOAD_FIELD(SettingChangedPayload, value)};
    }
    bool operator==(const SettingChangedPayload&) const = default;
};

// duration is a string field, so it is written as a string, not as a number.
struct PauseUsedPayload {
    std::string duration;
    std::string source;

    static constexpr EventName name = EventName::pauseUsed;
    static constexpr auto fields() {
        return std::tuple{OSTREL_PAYLOAD_FIELD(PauseUsedPayload, duration),
                          OSTREL_PAYLOAD_FIELD(PauseUsedPayload, source)};
    }
    bool operator==(const PauseUsedPayload&) const = default;
};

// early is written even when false.
struct ResumeUsedPayload {
    bool early = false;

    static constexpr EventName name = EventName::resumeUsed;
    static constexpr auto fields() { return std::tuple{OSTREL_PAYLOAD_FIELD(ResumeUsedPayload, early)}; }
    bool operator==(const ResumeUsedPayload&) const = default;
};

// Same shape as AnalyticsToggledPayload, but its parameters come from the field table.
struct MCPToggledPayload {
    bool enabled = false;

    static constexpr EventName name = EventName::mcpToggled;
    static constexpr auto fields() { return std::tuple{OSTREL_PAYLOAD_FIELD(MCPToggledPayload, enabled)}; }
    bool operator==(const MCPToggledPayload&) const = default;
};

// No fields; the event carries only its name, session and time.
struct MCPFirstReadPayload {
    static constexpr EventName name = EventName::mcpFirstRead;
    static constexpr auto fields() { return std::tuple<>{}; }
    bool operator==(const MCPFirstReadPayload&) const = default;
};

// errorCode appears only when set; success is written either way.
struct AccountSigninPayload {
    std::string provider;
    bool success = false;
    std::optional<std::string> errorCode;

    static constexpr EventName name = EventName::accountSignin;
    static constexpr auto fields() {
        return std::tuple{OSTREL_PAYLOAD_FIELD(AccountSigninPayload, provider),
                          OSTREL_PAYLOAD_FIELD(AccountSigninPayload, success),
                          OSTREL_PAYLOAD_FIELD(AccountSigninPayload, errorCode)};
    }
    bool operator==(const AccountSigninPayload&) const = default;
};

struct AccountSignoutPayload {
    static constexpr EventName name = EventName::accountSignout;
    static constexpr auto fields() { return std::tuple<>{}; }
    bool operator==(const AccountSignoutPayload&) const = default;
};

struct AccountDeletedPayload {
    static constexpr EventName name = EventName::accountDeleted;
    static constexpr auto fields() { return std::tuple<>{}; }
    bool operator==(const AccountDeletedPayload&) const = default;
};

struct DataExportedPayload {
    std::string format;

    static constexpr EventName name = EventName::dataExported;
    static constexpr auto fields() { return std::tuple{OSTREL_PAYLOAD_FIELD(DataExportedPayload, format)}; }
    bool operator==(const DataExportedPayload&) const = default;
};

struct DataDeletedPayload {
    static constexpr EventName name = EventName::dataDeleted;
    static constexpr auto fields() { return std::tuple<>{}; }
    bool operator==(const DataDeletedPayload&) const = default;
};

// Recorded by the hub when it is switched on or off. Having no fields(), it reaches params through
// params() only.
struct AnalyticsToggledPayload {
    bool enabled = false;

    static constexpr EventName name = EventName::analyticsToggled;
    // Written out by hand; the same map the field table would give.
    AnalyticsParams params() const { return {{"enabled", enabled}}; }
    bool operator==(const AnalyticsToggledPayload&) const = default;
};

struct MCPTuningChangePayload {
    std::string key;
    bool approved = false;
    bool sourceReset = false;

    static constexpr EventName name = EventName::mcpTuningChange;
    static constexpr auto fields() {
        return std::tuple{OSTREL_PAYLOAD_FIELD(MCPTuningChangePayload, key),
                          OSTREL_PAYLOAD_FIELD(MCPTuningChangePayload, approved),
                          OSTREL_PAYLOAD_FIELD(MCPTuningChangePayload, sourceReset)};
    }
    bool operator==(const MCPTuningChangePayload&) const = default;
};

// ErrorReporter fills this from an OstError. domain holds the domain's raw value, such as "mdl",
// and count is 1 for the first report in an hour or the earlier window's total for a summary.
struct AppErrorPayload {
    std::string code;
    std::string domain;
    bool fatal = false;
    std::string messageKey;
    std::int64_t count = 0;

    static constexpr EventName name = EventName::appError;
    static constexpr auto fields() {
        return std::tuple{OSTREL_PAYLOAD_FIELD(AppErrorPayload, code), OSTREL_PAYLOAD_FIELD(AppErrorPayload, domain),
                          OSTREL_PAYLOAD_FIELD(AppErrorPayload, fatal),
                          OSTREL_PAYLOAD_FIELD(AppErrorPayload, messageKey),
                          OSTREL_PAYLOAD_FIELD(AppErrorPayload, count)};
    }
    bool operator==(const AppErrorPayload&) const = default;
};

// code is the only optional here; the other five fields are always written.
struct CrashReportPayload {
    std::string kind;
    std::optional<std::string> code;
    std::string os;
    std::string appVersion;
    std::string stackHash;
    std::int64_t payloadKb = 0;

    static constexpr EventName name = EventName::crashReport;
    static constexpr auto fields() {
        return std::tuple{
            OSTREL_PAYLOAD_FIELD(CrashReportPayload, kind),      OSTREL_PAYLOAD_FIELD(CrashReportPayload, code),
            OSTREL_PAYLOAD_FIELD(CrashReportPayload, os),        OSTREL_PAYLOAD_FIELD(CrashReportPayload, appVersion),
            OSTREL_PAYLOAD_FIELD(CrashReportPayload, stackHash), OSTREL_PAYLOAD_FIELD(CrashReportPayload, payloadKb)};
    }
    bool operator==(const CrashReportPayload&) const = default;
};

#undef OSTREL_PAYLOAD_FIELD

// Every payload type, in the order of the event names.
using AllPayloads =
    std::tuple<AppLaunchedPayload, OnboardingStepViewedPayload, OnboardingCompletedPayload, OnboardingAbandonedPayload,
               PermissionCameraPayload, CalibrationResultPayload, SlouchCapturePayload, TeachingCardShownPayload,
               AutoBaselineEstablishedPayload, RunStateDailyPayload, NudgeSuppressedDailyPayload,
               PresenceCorrectionPayload, NudgeShownPayload, NudgeActionPayload, PopoverOpenedPayload,
               CameraPeekPayload, DashboardOpenedPayload, TrendsLockedViewedPayload, FakeDoorTeaserClickedPayload,
               NotifyMeSubmittedPayload, NotifyMeDismissedPayload, SettingsOpenedPayload, SettingChangedPayload,
               PauseUsedPayload, ResumeUsedPayload, MCPToggledPayload, MCPFirstReadPayload, AccountSigninPayload,
               AccountSignoutPayload, AccountDeletedPayload, DataExportedPayload, DataDeletedPayload,
               AnalyticsToggledPayload, MCPTuningChangePayload, AppErrorPayload, CrashReportPayload>;

// allNames is defined in EventPayloads.cpp from each type's name. Its size follows the tuple, so
// adding a type to AllPayloads lengthens it.
struct PayloadRegistry {
    // Every event name in declaration order, one per payload type.
    static const std::array<EventName, std::tuple_size_v<AllPayloads>> allNames;
};

}  // namespace ostrel
