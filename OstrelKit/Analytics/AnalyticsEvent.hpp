#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "Analytics/OstrelJSON.hpp"
#include "Foundation/Result.hpp"
#include "Foundation/Time.hpp"
#include "Foundation/Uuid.hpp"

namespace ostrel {

// One JSON scalar, in the order string, int, double, bool. Written as the bare scalar.
// Equality is per case and payload, so a NaN equals nothing.
using AnalyticsValue = std::variant<std::string, std::int64_t, double, bool>;

// The flat parameters of one event; keys are already snake case and are written as they stand.
using AnalyticsParams = std::map<std::string, AnalyticsValue>;

// The closed list of analytics events.
enum class EventName {
    appLaunched,
    onboardingStepViewed,
    onboardingCompleted,
    onboardingAbandoned,
    permissionCamera,
    calibrationResult,
    slouchCapture,
    teachingCardShown,
    autoBaselineEstablished,
    runStateDaily,
    nudgeSuppressedDaily,
    presenceCorrection,
    nudgeShown,
    nudgeAction,
    popoverOpened,
    cameraPeek,
    dashboardOpened,
    trendsLockedViewed,
    fakeDoorTeaserClicked,
    notifyMeSubmitted,
    notifyMeDismissed,
    settingsOpened,
    settingChanged,
    pauseUsed,
    resumeUsed,
    mcpToggled,
    mcpFirstRead,
    accountSignin,
    accountSignout,
    accountDeleted,
    dataExported,
    dataDeleted,
    analyticsToggled,
    mcpTuningChange,
    appError,
    crashReport,
};

inline constexpr std::size_t eventNameCount = 36;

// Every event name in declaration order.
extern const std::array<EventName, eventNameCount> allEventNames;

// "app_launched", "app_error", ...
std::string_view rawValue(EventName name);
// Exactly one of the 36 raw values; any other text (also "App_Launched") gives nothing.
std::optional<EventName> eventNameFromRaw(std::string_view raw);

// Writes the bare scalar.
OstrelJSON::Json toJson(const AnalyticsValue& value);
// Reads, first match wins: true/false -> bool; a whole number in the 64-bit range (2, 2.0, 1e3) -> int;
// any other number -> double; a string -> string. Anything else (null, object, array) throws DecodeError.
AnalyticsValue analyticsValueFromJson(const OstrelJSON::Json& json);

// One recorded event: name, flat parameters, the run identifier and the time the caller gave.
struct AnalyticsEvent {
    EventName name = EventName::appLaunched;
    AnalyticsParams params;
    Uuid sessionID;
    Instant timestamp;

    // {"name":..,"params":{..},"session_id":"<UPPER-CASE UUID>","timestamp":"2026-03-01T08:15:00Z"}
    OstrelJSON::Json toJson() const;
    // All four members are required; throws DecodeError on anything else.
    static AnalyticsEvent fromJson(const OstrelJSON::Json& json);

    // The compact, sorted text of one event; fails when a parameter is NaN or infinite.
    Result<std::string, OstrelJSON::EncodeError> encode() const;
    static Result<AnalyticsEvent, OstrelJSON::DecodeError> decode(std::string_view text);

    bool operator==(const AnalyticsEvent&) const = default;
};

}  // namespace ostrel
