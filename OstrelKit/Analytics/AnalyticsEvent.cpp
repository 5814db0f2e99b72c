#include "Analytics/AnalyticsEvent.hpp"

#include <utility>

#include "Analytics/RawTable.hpp"

namespace ostrel {

namespace {

using OstrelJSON::DecodeError;
using OstrelJSON::Json;

constexpr RawTable<EventName, eventNameCount> eventNameRaw{{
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

constexpr std::array<EventName, eventNameCount> namesInOrder() {
    std::array<EventName, eventNameCount> names{};
    for (std::size_t i = 0; i < eventNameCount; ++i) names[i] = eventNameRaw[i].first;
    return names;
}

}  // namespace

const std::array<EventName, eventNameCount> allEventNames = namesInOrder();

std::string_view rawValue(EventName name) { return rawOf(eventNameRaw, name); }
std::optional<EventName> eventNameFromRaw(std::string_view raw) { return caseOf(eventNameRaw, raw); }

Json toJson(const AnalyticsValue& value) {
    return std::visit([](const auto& v) { return Json(v); }, value);
}

AnalyticsValue analyticsValueFromJson(const Json& json) {
    if (json.is_boolean()) return json.get<bool>();
    if (json.is_number()) {
        // A whole number in range reads as an integer however it was written; anything else as a double.
        try {
            return OstrelJSON::readInt(json, "params value");
        } catch (const DecodeError&) {
            return OstrelJSON::readDouble(json, "params value");
        }
    }
    if (json.is_string()) return json.get<std::string>();
    throw DecodeError("params value: expected a string, number or Boolean");
}

Json AnalyticsEvent::toJson() const {
    Json paramsJson = Json::object();
    for (const auto& [key, value] : params) paramsJson[key] = ostrel::toJson(value);
    return OstrelJSON::ObjectWriter()
        .field("name", std::string(rawValue(name)))
        .field("params", std::move(paramsJson))
        .date("timestamp", timestamp)
        .uuid("sessionId", sessionID)
        .done();
}

AnalyticsEvent AnalyticsEvent::fromJson(const Json& json) {
    OstrelJSON::ObjectReader reader(json, "event");
    AnalyticsEvent event;
    std::string rawName = reader.reqString("name");
    auto parsedName = eventNameFromRaw(rawName);
    if (!parsedName) throw DecodeError(reader.path("name") + ": unknown event name \"" + rawName + "\"");
    event.name = *parsedName;
    const Json& paramsJson = reader.require("params");
    if (!paramsJson.is_object()) throw DecodeError(reader.path("params") + ": expected an object");
    for (const auto& [key, value] : paramsJson.items()) event.params.emplace(key, analyticsValueFromJson(value));
    event.timestamp = reader.reqDate("timestamp");
    event.sessionID = reader.reqUuid("sessionId");
    return event;
}

Result<std::string, OstrelJSON::EncodeError> AnalyticsEvent::encode() const { return OstrelJSON::serialize(toJson()); }

Result<AnalyticsEvent, DecodeError> AnalyticsEvent::decode(std::string_view text) {
    return OstrelJSON::decode<AnalyticsEvent>(text, [](const Json& json) { return fromJson(json); });
}

}  // namespace ostrel
