/*
 * Shared fixtures for the snapshot tests: the two documented snapshots built as MCPSnapshot
 * values, and the exact text each must encode to. The helpers at, configOf and defaultConfig build
 * the pieces. Both examples start from defaultConfig, and monitoringExample overrides two
 * tunables. Tests compare built or decoded snapshots with these values and encoded ones with these
 * strings, so any change to a value must be matched in its text.
 */
#pragma once
#include <string>

#include "Foundation/OstrelJSON.hpp"
#include "MCPShared/MCPSnapshot.hpp"

// The two documented snapshots: the values they are made of and the exact bytes of their files.
namespace ostrel::test {

// Takes the parsed value without checking, so it is only given fixed texts that parse.
inline Instant at(const char* text) {
    return OstrelJSON::parseDate(text).value();
}

// One tunable laid out on a single line, with its range as separate lower and upper bounds.
struct TunableRow {
    const char* name;
    double value;
    double lower;
    double upper;
    const char* source;
};

inline TuningConfigBlock configOf(std::initializer_list<TunableRow> rows) {
    TuningConfigBlock config;
    // Rows are stored by name, so a repeated name keeps only its last row.
    for (const auto& row : rows)
        config.tunables[row.name] = TunableEntry{row.value, {row.lower, row.upper}, row.source};
    return config;
}

// Every tunable at its default, from no source (the unset personal threshold shown as 12).
inline TuningConfigBlock defaultConfig() {
    // All nine tunables, the count SnapshotBuilderTest expects from a default Tuning.
    return configOf({
        {"personal_threshold_kg", 12, 8, 25, "default"},
        {"ema_half_life_s", 1.5, 0.5, 5, "default"},
        {"fatigue_floor_kg", 5.4, 5.4, 15, "default"},
        {"daily_fatigue_capacity", 1080, 720, 5760, "default"},
        {"recovery_per_min", 0.4, 0.2, 3, "default"},
        {"high_fatigue", 80, 60, 95, "default"},
        {"heavy_enter_s", 20, 5, 60, "default"},
        {"heavy_exit_delta_kg", 2, 1, 4, "default"},
        {"heavy_exit_s", 10, 5, 30, "default"},
    });
}

// Monitoring with a known frame, built at 2026-03-02T14:05:09Z.
inline MCPSnapshot monitoringExample() {
    TuningConfigBlock config = defaultConfig();
    // These two entries match the tuning set in SnapshotBuilderTest's monitoring case; the other
    // seven keep their defaults.
    config.tunables["ema_half_life_s"] = TunableEntry{2, {0.5, 5}, "mcp"};
    config.tunables["personal_threshold_kg"] = TunableEntry{13.5, {8, 25}, "slouchCapture"};
    // The absent roll degrees, rising rate and time to high are left out of the text below. The
    // TodaySummaryBlock values run date, monitored minutes, healthy percent, average kg, peak kg,
    // peak time, heavy minutes, nudges, unloads and streak days.
    return MCPSnapshot{
        .schemaVersion = 1,
        .updatedAt = at("2026-03-02T14:05:09Z"),
        .appVersion = "1.3.0",
        .runState = "monitoring",
        .unavailableReason = std::nullopt,
        .baselineSource = std::nullopt,
        .current = CurrentBlock{15.62, "16 kg", 27.4, "watermelon", 0.91},
        .frame = FrameBlock{.tiltDeg = 27.4,
                            .loadKg = 15.62,
                            .htPitchDeg = 21.8,
                            .htYawDeg = -6.3,
                            .htYawValid = true,
                            .htRollDeg = std::nullopt,
                            .htRollValid = false,
                            .shoulderElev = 0.04,
                            .forwardHead = true,
                            .lean = "left",
                            .shoulderTilt = false,
                            .presence = true,
                            .confidence = 0.91},
        .fatigue = FatigueBlock{43, 58, 36, std::nullopt, std::nullopt, 80},
        .today = TodaySummaryBlock{"2026-03-02", 182, 75, 0, 21.3, "2026-03-02T11:47:31Z", 20, 3, 2, 4},
        .settings = SettingsBlock{"kg", true, "fatigue", true},
        .config = config,
    };
}

// Members are sorted by name at every level, with no whitespace. An empty pending_requests is
// still written as [], while absent optionals such as ht_roll_deg are left out, and whole numbers
// such as 1080 carry no decimal point.
inline const std::string monitoringExampleText =
    R"({"app_version":"1.3.0",)"
    R"("config":{"pending_requests":[],"tunables":{"daily_fatigue_capacity":{"range":[720,5760],"source":"default","value":1080},"ema_half_life_s":{"range":[0.5,5],"source":"mcp","value":2},"fatigue_floor_kg":{"range":[5.4,15],"source":"default","value":5.4},"heavy_enter_s":{"range":[5,60],"source":"default","value":20},"heavy_exit_delta_kg":{"range":[1,4],"source":"default","value":2},"heavy_exit_s":{"range":[5,30],"source":"default","value":10},"high_fatigue":{"range":[60,95],"source":"default","value":80},"personal_threshold_kg":{"range":[8,25],"source":"slouchCapture","value":13.5},"recovery_per_min":{"range":[0.2,3],"source":"default","value":0.4}}},)"
    R"("current":{"confidence":0.91,"forward_tilt_deg":27.4,"neck_load_display":"16 kg","neck_load_kg":15.62,"reference_object":"watermelon"},)"
    R"("fatigue":{"daily_load_ratio_pct":36,"fatigue_index":43,"headroom":58,"high_threshold":80},)"
    R"("frame":{"confidence":0.91,"forward_head":true,"ht_pitch_deg":21.8,"ht_roll_valid":false,"ht_yaw_deg":-6.3,"ht_yaw_valid":true,"lean":"left","load_kg":15.62,"presence":true,"shoulder_elev":0.04,"shoulder_tilt":false,"tilt_deg":27.4},)"
    R"("run_state":"monitoring",)"
    R"("schema_version":1,)"
    R"("settings":{"menu_bar_number":"fatigue","monitoring":true,"nudges_enabled":true,"unit":"kg"},)"
    R"("today":{"avg_kg":0,"date":"2026-03-02","healthy_pct":75,"heavy_min":20,"monitored_min":182,"nudges":3,"peak_at":"2026-03-02T11:47:31Z","peak_kg":21.3,"streak_days":4,"unloads":2},)"
    R"("updated_at":"2026-03-02T14:05:09Z"})";

// The camera held by another application, built at 2026-03-03T07:00:02Z before any monitoring.
inline MCPSnapshot unavailableExample() {
    // With no frame there is no current or frame block, and a fatigue of 0 gives headroom 100. The
    // reason is a single word with no application name.
    return MCPSnapshot{
        .schemaVersion = 1,
        .updatedAt = at("2026-03-03T07:00:02Z"),
        .appVersion = "1.3.0",
        .runState = "unavailable",
        .unavailableReason = "camera_in_use",
        .baselineSource = std::nullopt,
        .current = std::nullopt,
        .frame = std::nullopt,
        .fatigue = FatigueBlock{0, 100, 0, std::nullopt, std::nullopt, 80},
        .today = TodaySummaryBlock{"2026-03-03", 0, 0, 0, std::nullopt, std::nullopt, 0, 0, 0, 0},
        .settings = SettingsBlock{"lb", false, "liveLoad", false},
        .config = defaultConfig(),
    };
}

// Compared with the monitoring text, this one adds unavailable_reason and lacks current, frame,
// peak_kg and peak_at, with every tunable at its default source.
inline const std::string unavailableExampleText =
    R"({"app_version":"1.3.0","config":{"pending_requests":[],"tunables":{"daily_fatigue_capacity":{"range":[720,5760],"source":"default","value":1080},"ema_half_life_s":{"range":[0.5,5],"source":"default","value":1.5},"fatigue_floor_kg":{"range":[5.4,15],"source":"default","value":5.4},"heavy_enter_s":{"range":[5,60],"source":"default","value":20},"heavy_exit_delta_kg":{"range":[1,4],"source":"default","value":2},"heavy_exit_s":{"range":[5,30],"source":"default","value":10},"high_fatigue":{"range":[60,95],"source":"default","value":80},"personal_threshold_kg":{"range":[8,25],"source":"default","value":12},"recovery_per_min":{"range":[0.2,3],"source":"default","value":0.4}}},"fatigue":{"daily_load_ratio_pct":0,"fatigue_index":0,"headroom":100,"high_threshold":80},"run_state":"unavailable","schema_version":1,"settings":{"menu_bar_number":"liveLoad","monitoring":false,"nudges_enabled":false,"unit":"lb"},"today":{"avg_kg":0,"date":"2026-03-03","healthy_pct":0,"heavy_min":0,"monitored_min":0,"nudges":0,"streak_days":0,"unloads":0},"unavailable_reason":"camera_in_use","updated_at":"2026-03-03T07:00:02Z"})";

}  // namespace ostrel::test
