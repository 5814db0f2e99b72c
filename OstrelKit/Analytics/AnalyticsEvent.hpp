#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "Foundation/OstrelJSON.hpp"
#include "Foundation/RawNames.hpp"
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

// Raw values; EventName's list of cases is allCases<EventName>(), 36 in declaration order.
template <>
struct RawNames<EventName> {
    static constexpr std::array<std::pair<EventName, std::string_view>, 36> table{{
        {EventName::appLaunched, "app_launched"},
        {EventName::onboardingStepViewed, "onboarding_step_viewed"},
        {EventName::onboardingCompleted, "onboarding_completed"},
        {EventName::onboardingAbandoned, "onboarding_abandoned"},
        {EventName::permissionCamera, "permission_camera"},
        {EventName::calibrationResult, "calibration_result"},
        {EventName::slouchCapture, "slouch_capture"},
        {EventName::teachingCardShown, "teaching_card_shown"},
        {EventName::autoBaselineEstablished, "auto_baseline_established"},
        {EventName::runStateDaily, "run_state_daily"},
        {EventName::nudgeSuppressedDaily, "nudge_suppressed_daily"},
        {EventName::presenceCorrection, "presence_correction"},
        {EventName::nudgeShown, "nudge_shown"},
        {EventName::nudgeAction, "nudge_action"},
        {EventName::popoverOpened, "popover_opened"},
        {EventName::cameraPeek, "camera_peek"},
        {EventName::dashboardOpened, "dashboard_opened"},
        {EventName::trendsLockedViewed, "trends_locked_viewed"},
        {EventName::fakeDoorTeaserClicked, "fake_door_teaser_clicked"},
        {EventName::notifyMeSubmitted, "notify_me_submitted"},
        {EventName::notifyMeDismissed, "notify_me_dismissed"},
        {EventName::settingsOpened, "settings_opened"},
        {EventName::settingChanged, "setting_changed"},
        {EventName::pauseUsed, "pause_used"},
        {EventName::resumeUsed, "resume_used"},
        {EventName::mcpToggled, "mcp_toggled"},
        {EventName::mcpFirstRead, "mcp_first_read"},
        {EventName::accountSignin, "account_signin"},
        {EventName::accountSignout, "account_signout"},
        {EventName::accountDeleted, "account_deleted"},
        {EventName::dataExported, "data_exported"},
        {EventName::dataDeleted, "data_deleted"},
        {EventName::analyticsToggled, "analytics_toggled"},
        {EventName::mcpTuningChange, "mcp_tuning_change"},
        {EventName::appError, "app_error"},
        {EventName::crashReport, "crash_report"},
    }};
};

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
