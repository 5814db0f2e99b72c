/*
 * Tests payloadParams, which turns each typed event payload into AnalyticsParams under snake_case
 * keys. `row` flattens one payload into its static event name and a map from each written key to
 * the kind of its value, beside what the table expects. The main test can then compare all
 * payloads in one loop, labelled by event. Further tests check that empty optionals are omitted,
 * that parameters reflect current field values, and that the payload registry lists every event
 * name in declaration order.
 */
#include "Analytics/EventPayloads.hpp"

#include <algorithm>
#include <map>

#include <gtest/gtest.h>

namespace ostrel {
namespace {

// The kind of a parameter value: 's'tring, 'i'nt, 'd'ouble, 'b'ool.
char kindOf(const AnalyticsValue& value) {
    // The letters follow the order of AnalyticsValue's alternatives, so reordering those
    // alternatives would silently mislabel every kind.
    return "sidb"[value.index()];
}

struct PayloadRow {
    std::string label;
    EventName name;
    EventName expectedName;
    std::map<std::string, char> kinds;
    std::map<std::string, char> expectedKinds;
};

template <typename P>
PayloadRow row(const P& payload, EventName expectedName, std::map<std::string, char> expectedKinds) {
    std::map<std::string, char> kinds;
    // A key written twice would keep only its last kind, and a missing key shows up as a
    // difference between the maps.
    for (const auto& [key, value] : payloadParams(payload)) kinds[key] = kindOf(value);
    // `P::name` is the payload type's own event name, compared later with the expected one, so a
    // payload paired with the wrong event fails under its label.
    return {std::string(rawValue(expectedName)), P::name, expectedName, kinds, std::move(expectedKinds)};
}

// Every payload with each optional filled: its event and the written key and kind of every field.
TEST(EventPayloadsTest, EveryPayloadWritesItsFieldsUnderSnakeCaseKeysWithTheirTypes) {
    using E = EventName;
    // Every optional is filled, so each row lists every key its payload can write. Empty optionals
    // are tested separately below.
    const PayloadRow rows[] = {
        row(AppLaunchedPayload{true, 3}, E::appLaunched, {{"first_launch", 'b'}, {"days_since_install", 'i'}}),
        row(OnboardingStepViewedPayload{2, "camera"}, E::onboardingStepViewed, {{"step", 'i'}, {"step_name", 's'}}),
        row(OnboardingCompletedPayload{95, true, false, "kg"}, E::onboardingCompleted,
            {{"duration_s", 'i'}, {"nudges_opt_in", 'b'}, {"slouch_captured", 'b'}, {"unit", 's'}}),
        row(OnboardingAbandonedPayload{4}, E::onboardingAbandoned, {{"last_step", 'i'}}),
        row(PermissionCameraPayload{true}, E::permissionCamera, {{"granted", 'b'}}),
        row(CalibrationResultPayload{false, "lowConfidence", 0.4, 10}, E::calibrationResult,
            {{"success", 'b'}, {"failure_reason", 's'}, {"conf_median", 'd'}, {"duration_s", 'i'}}),
        row(SlouchCapturePayload{true, 31}, E::slouchCapture, {{"captured", 'b'}, {"slouch_tilt_deg", 'i'}}),
        row(TeachingCardShownPayload{}, E::teachingCardShown, {}),
        row(AutoBaselineEstablishedPayload{6, 42}, E::autoBaselineEstablished, {{"windows", 'i'}, {"span_min", 'i'}}),
        row(RunStateDailyPayload{300, 60, 15, 4}, E::runStateDaily,
            {{"monitored_min", 'i'}, {"away_min", 'i'}, {"paused_min", 'i'}, {"unknown_ratio_pct", 'i'}}),
        row(NudgeSuppressedDailyPayload{1, 2, 3, 4}, E::nudgeSuppressedDaily,
            {{"quiet_hours", 'i'}, {"cooldown", 'i'}, {"focus", 'i'}, {"context_mismatch", 'i'}}),
        row(PresenceCorrectionPayload{2}, E::presenceCorrection, {{"away_misfires", 'i'}}),
        row(NudgeShownPayload{"L2", "heavyDwell", 21.5, 40, "open", "explicit", 18.0}, E::nudgeShown,
            {{"level", 's'},
             {"kind", 's'},
             {"kg", 'd'},
             {"fatigue", 'i'},
             {"gate_state", 's'},
             {"baseline_source", 's'},
             {"threshold_kg", 'd'}}),
        row(NudgeActionPayload{"unloaded", 12, 20.0, 8.5}, E::nudgeAction,
            {{"action", 's'}, {"seconds_to_action", 'i'}, {"kg_at_action", 'd'}, {"dropped_kg", 'd'}}),
        row(PopoverOpenedPayload{"monitoring", "good"}, E::popoverOpened, {{"run_state", 's'}, {"zone", 's'}}),
        row(CameraPeekPayload{5, "timer", "popover"}, E::cameraPeek,
            {{"duration_s", 'i'}, {"ended_by", 's'}, {"context", 's'}}),
        row(DashboardOpenedPayload{}, E::dashboardOpened, {}),
        row(TrendsLockedViewedPayload{}, E::trendsLockedViewed, {}),
        row(FakeDoorTeaserClickedPayload{"popover"}, E::fakeDoorTeaserClicked, {{"surface", 's'}}),
        row(NotifyMeSubmittedPayload{"popover", false}, E::notifyMeSubmitted, {{"surface", 's'}, {"signed_in", 'b'}}),
        row(NotifyMeDismissedPayload{"popover"}, E::notifyMeDismissed, {{"surface", 's'}}),
        row(SettingsOpenedPayload{"general"}, E::settingsOpened, {{"tab", 's'}}),
        row(SettingChangedPayload{"unit", "lb"}, E::settingChanged, {{"key", 's'}, {"value", 's'}}),
        row(PauseUsedPayload{"1h", "menu"}, E::pauseUsed, {{"duration", 's'}, {"source", 's'}}),
        row(ResumeUsedPayload{true}, E::resumeUsed, {{"early", 'b'}}),
        row(MCPToggledPayload{true}, E::mcpToggled, {{"enabled", 'b'}}),
        row(MCPFirstReadPayload{}, E::mcpFirstRead, {}),
        row(AccountSigninPayload{"email", false, "invalidCredentials"}, E::accountSignin,
            {{"provider", 's'}, {"success", 'b'}, {"error_code", 's'}}),
        row(AccountSignoutPayload{}, E::accountSignout, {}),
        row(AccountDeletedPayload{}, E::accountDeleted, {}),
        row(DataExportedPayload{"csv"}, E::dataExported, {{"format", 's'}}),
        row(DataDeletedPayload{}, E::dataDeleted, {}),
        row(AnalyticsToggledPayload{false}, E::analyticsToggled, {{"enabled", 'b'}}),
        row(MCPTuningChangePayload{"heavyKg", true, false}, E::mcpTuningChange,
            {{"key", 's'}, {"approved", 'b'}, {"source_reset", 'b'}}),
        row(AppErrorPayload{"OST-MDL110", "mdl", false, "model.load.fallback", 1}, E::appError,
            {{"code", 's'}, {"domain", 's'}, {"fatal", 'b'}, {"message_key", 's'}, {"count", 'i'}}),
        row(CrashReportPayload{"crash", "SIGSEGV", "Debian 12", "0.1.0", std::string(64, 'a'), 3}, E::crashReport,
            {{"kind", 's'},
             {"code", 's'},
             {"os", 's'},
             {"app_version", 's'},
             {"stack_hash", 's'},
             {"payload_kb", 'i'}}),
    };
    // Guards against a row being silently dropped from the table.
    ASSERT_EQ(std::size(rows), 36u);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.label);
        EXPECT_EQ(r.name, r.expectedName);
        // Comparing whole maps catches extra keys, missing keys and wrong value kinds alike.
        EXPECT_EQ(r.kinds, r.expectedKinds);
    }
}

TEST(EventPayloadsTest, AppErrorGivesItsFiveValues) {
    AnalyticsParams expected{{"code", std::string("OST-MDL110")},
                             {"domain", std::string("mdl")},
                             {"fatal", false},
                             {"message_key", std::string("model.load.fallback")},
                             {"count", std::int64_t{1}}};
    // Besides the kinds, the actual values must come through unchanged, count included as a 64-bit
    // integer.
    EXPECT_EQ(payloadParams(AppErrorPayload{"OST-MDL110", "mdl", false, "model.load.fallback", 1}), expected);
}

TEST(EventPayloadsTest, EmptyOptionalsAreLeftOut) {
    AnalyticsParams calibration{{"success", true}, {"conf_median", 0.61}, {"duration_s", std::int64_t{10}}};
    // With `failure_reason` empty, its key is left out entirely rather than written as an empty
    // value.
    EXPECT_EQ(payloadParams(CalibrationResultPayload{true, std::nullopt, 0.61, 10}), calibration);
    EXPECT_EQ(payloadParams(SlouchCapturePayload{false, std::nullopt}), (AnalyticsParams{{"captured", false}}));
    AnalyticsParams action{{"action", std::string("closed")}, {"seconds_to_action", std::int64_t{3}}};
    // Both optional weights empty leaves just the two required keys.
    EXPECT_EQ(payloadParams(NudgeActionPayload{"closed", 3, std::nullopt, std::nullopt}), action);
    EXPECT_TRUE(payloadParams(DashboardOpenedPayload{}).empty());
}

TEST(EventPayloadsTest, ParametersFollowTheCurrentFieldValues) {
    AnalyticsToggledPayload toggled{true};
    // Parameters are read from the fields at call time, so a later change to the struct shows in
    // the next call.
    EXPECT_EQ(payloadParams(toggled), (AnalyticsParams{{"enabled", true}}));
    toggled.enabled = false;
    EXPECT_EQ(payloadParams(toggled), (AnalyticsParams{{"enabled", false}}));
}

TEST(EventPayloadsTest, RegistryHoldsOnePayloadPerEventInDeclarationOrder) {
    auto all = allCases<EventName>();
    ASSERT_EQ(PayloadRegistry::allNames.size(), all.size());
    // The registry must match allCases both in content and in order.
    EXPECT_TRUE(std::equal(all.begin(), all.end(), PayloadRegistry::allNames.begin()));
    EXPECT_EQ(PayloadRegistry::allNames.front(), EventName::appLaunched);
    EXPECT_EQ(PayloadRegistry::allNames.back(), EventName::crashReport);
}

}  // namespace
}  // namespace ostrel
