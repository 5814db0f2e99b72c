// What the application and the MCP server share: JSON-RPC framing, the snapshot (built, written, read) and the
// support folder. No Qt.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/OstrelJSON.hpp"
#include "Foundation/Result.hpp"
#include "Foundation/Time.hpp"

// The snapshot file "mcp/snapshot.json": the one channel from the running application to the MCP
// server. The application writes it, the server reads it; both use these definitions.
//
// JSON form: record keys are the field names in snake case (through the shared coder), sorted,
// compact; absent optionals are left out. Every non-optional field is required when reading (null
// counts as missing), unknown members are skipped, and the schema version is not checked.
namespace ostrel {

// The live load; present only while monitoring with a known frame.
struct CurrentBlock {
    double neckLoadKg = 0;
    std::string neckLoadDisplay;  // as the interface shows it, in the user's unit ("16 kg", "34 lb")
    double forwardTiltDeg = 0;
    std::string referenceObject;  // one of referenceObjectWords
    double confidence = 0;

    // The everyday objects of about the weight of a head load, lightest first.
    static constexpr std::array<std::string_view, 4> referenceObjectWords{"bowling_ball", "watermelon",
                                                                          "water_cooler_jug", "seven_year_old"};

    OstrelJSON::Json toJson() const;
    static CurrentBlock fromJson(const OstrelJSON::Json& json);
    bool operator==(const CurrentBlock&) const = default;
};

// The live frame's measurements in flat form.
struct FrameBlock {
    double tiltDeg = 0;
    double loadKg = 0;
    double htPitchDeg = 0;
    std::optional<double> htYawDeg;  // present only when the yaw was valid
    bool htYawValid = false;
    std::optional<double> htRollDeg;  // present only when the roll was valid
    bool htRollValid = false;
    double shoulderElev = 0;
    bool forwardHead = false;
    std::optional<std::string> lean;  // "left" or "right"; absent when no lean was detected
    bool shoulderTilt = false;
    bool presence = false;
    double confidence = 0;

    OstrelJSON::Json toJson() const;
    static FrameBlock fromJson(const OstrelJSON::Json& json);
    bool operator==(const FrameBlock&) const = default;
};

// The day's fatigue figures.
struct FatigueBlock {
    std::int64_t fatigueIndex = 0;  // 0...100, rounded
    std::int64_t headroom = 0;      // 100 minus the unrounded index, rounded
    std::int64_t dailyLoadRatioPct = 0;
    std::optional<double> risingPerHour;
    std::optional<std::int64_t> etaToHighMin;
    std::int64_t highThreshold = 0;

    OstrelJSON::Json toJson() const;
    static FatigueBlock fromJson(const OstrelJSON::Json& json);
    bool operator==(const FatigueBlock&) const = default;
};

// The day's totals.
struct TodaySummaryBlock {
    std::string date;  // "YYYY-MM-DD"
    std::int64_t monitoredMin = 0;
    std::int64_t healthyPct = 0;
    double avgKg = 0;
    std::optional<double> peakKg;
    std::optional<std::string> peakAt;  // same form as "updated_at"; present exactly when peakKg is
    std::int64_t heavyMin = 0;
    std::int64_t nudges = 0;
    std::int64_t unloads = 0;
    std::int64_t streakDays = 0;

    OstrelJSON::Json toJson() const;
    static TodaySummaryBlock fromJson(const OstrelJSON::Json& json);
    bool operator==(const TodaySummaryBlock&) const = default;
};

// Four user settings, built by the application and carried unchanged.
struct SettingsBlock {
    std::string unit;  // "kg" or "lb"
    bool nudgesEnabled = false;
    std::string menuBarNumber;  // "fatigue" or "liveLoad"
    bool monitoring = false;

    OstrelJSON::Json toJson() const;
    static SettingsBlock fromJson(const OstrelJSON::Json& json);
    bool operator==(const SettingsBlock&) const = default;
};

// One tunable engine constant as it stands.
struct TunableEntry {
    double value = 0;
    std::vector<double> range;  // lowest and highest allowed value
    std::string source;         // "default", "user", "mcp" or "slouchCapture"

    OstrelJSON::Json toJson() const;
    static TunableEntry fromJson(const OstrelJSON::Json& json);
    bool operator==(const TunableEntry&) const = default;
};

// A tuning request the application still holds.
struct PendingTuningRequest {
    std::string requestID;  // written under "request_id"
    std::string key;        // snake-case name of the tunable
    std::optional<double> value;
    std::string status;

    OstrelJSON::Json toJson() const;
    static PendingTuningRequest fromJson(const OstrelJSON::Json& json);
    bool operator==(const PendingTuningRequest&) const = default;
};

// The tunable engine constants. The map's keys are the tunables' snake-case names; the coder neither
// converts them on writing nor on reading.
struct TuningConfigBlock {
    std::map<std::string, TunableEntry> tunables;
    std::vector<PendingTuningRequest> pendingRequests;

    OstrelJSON::Json toJson() const;
    static TuningConfigBlock fromJson(const OstrelJSON::Json& json);
    bool operator==(const TuningConfigBlock&) const = default;
};

// The whole snapshot file.
struct MCPSnapshot {
    std::int64_t schemaVersion = currentSchemaVersion;
    Instant updatedAt{};
    std::string appVersion;
    std::string runState;                          // one of runStateWords
    std::optional<std::string> unavailableReason;  // one of unavailableReasonWords; only when "unavailable"
    std::optional<std::string> baselineSource;
    std::optional<CurrentBlock> current;
    std::optional<FrameBlock> frame;  // present exactly when current is
    FatigueBlock fatigue;
    TodaySummaryBlock today;
    SettingsBlock settings;
    TuningConfigBlock config;

    static constexpr std::int64_t currentSchemaVersion = 1;

    // One word per run state of the engine, in the order of its cases.
    static constexpr std::array<std::string_view, 9> runStateWords{"away",          "paused",     "unavailable",
                                                                   "uncalibrated",  "monitoring", "clamshell",
                                                                   "screen_locked", "low_power",  "relief_session"};
    // Why the camera is unusable.
    static constexpr std::array<std::string_view, 3> unavailableReasonWords{"permission_denied", "no_camera",
                                                                            "camera_in_use"};

    // What the file holds instead of a snapshot while MCP is switched off (17 bytes, no line end).
    static constexpr std::string_view disabledMarker = R"({"disabled":true})";
    // The text by which a reader recognises the marker anywhere in the file, before decoding.
    static constexpr std::string_view disabledNeedle = R"("disabled":true)";

    OstrelJSON::Json toJson() const;
    static MCPSnapshot fromJson(const OstrelJSON::Json& json);

    // The file's bytes; fails when a real is not finite.
    Result<std::string, OstrelJSON::EncodeError> encode() const;
    // Reads the file's bytes; the disabled marker, an empty or cut-short text and a missing required
    // member all fail.
    static Result<MCPSnapshot, OstrelJSON::DecodeError> decode(std::string_view text);

    bool operator==(const MCPSnapshot&) const = default;
};

}  // namespace ostrel
