#pragma once
#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Foundation/Calendar.hpp"
#include "Foundation/OstrelJSON.hpp"
#include "Foundation/RawNames.hpp"
#include "Foundation/Result.hpp"
#include "Foundation/Time.hpp"

// One calendar day of the engine's record: the value types of a day file and its exact JSON form.
// Decoding fails on a missing required key or a value of the wrong type; unknown keys are skipped.
namespace ostrel {

// One calendar day. No range check anywhere: a key such as 2025-13-40 can exist (built from a file name).
struct DayKey {
    int year = 1970;
    int month = 1;  // 1...12 for a real date
    int day = 1;    // 1...31 for a real date

    // The day of an instant in the given calendar; with the user's calendar days change at local midnight.
    static DayKey of(Instant at, const Calendar& calendar);
    // The zone-free triple, for stepping days on the Gregorian calendar in UTC.
    static DayKey from(CivilDate date) { return {date.year, date.month, date.day}; }
    CivilDate civil() const { return {year, month, day}; }

    // "2025-03-07": four-digit year, two-digit month and day, zero-padded, joined by hyphens.
    std::string text() const;

    OstrelJSON::Json toJson() const;
    static DayKey fromJson(const OstrelJSON::Json& json);

    bool operator==(const DayKey&) const = default;
    // By year, then month, then day.
    auto operator<=>(const DayKey&) const = default;
};

// The heaviest load of the day.
struct PeakRecord {
    double kg = 0;
    Instant at{};

    OstrelJSON::Json toJson() const;
    static PeakRecord fromJson(const OstrelJSON::Json& json);

    bool operator==(const PeakRecord&) const = default;
};

// The day's fatigue; the reducers that move it live in Domain/Fatigue.hpp.
struct FatigueState {
    double fatigue = 0;          // index, 0...100
    double fatigueRawKgMin = 0;  // excess load of the day above the fatigue floor, kg-min; only grows in a day
    double dailyLoadRatio = 0;   // fatigueRawKgMin / the daily load budget; not capped
    std::optional<PeakRecord> peak;
    std::optional<Instant> restStreakStart;
    DayKey day;

    double headroom() const { return 100.0 - fatigue; }

    // Everything zero for the given day: no peak, no rest in progress.
    static FatigueState zero(DayKey day);

    OstrelJSON::Json toJson() const;
    static FatigueState fromJson(const OstrelJSON::Json& json);

    bool operator==(const FatigueState&) const = default;
};

// The dominant state of a five-minute bucket. The bucket fold yields only good, watch, heavy and
// unknown; away, paused and off belong to the file format and every reader accepts them.
enum class BucketState { good, watch, heavy, away, paused, off, unknown };

template <>
struct RawNames<BucketState> {
    static constexpr std::array<std::pair<BucketState, std::string_view>, 7> table{{
        {BucketState::good, "good"},
        {BucketState::watch, "watch"},
        {BucketState::heavy, "heavy"},
        {BucketState::away, "away"},
        {BucketState::paused, "paused"},
        {BucketState::off, "off"},
        {BucketState::unknown, "unknown"},
    }};
};

// One closed five-minute bucket of the day.
struct Bucket5m {
    int startMinuteOfDay = 0;     // a multiple of 5 in 0...1435, counted from local midnight
    std::optional<double> avgKg;  // absent when the bucket had no known frame
    std::optional<double> maxKg;  // absent when the bucket had no known frame
    BucketState dominantState = BucketState::good;
    int samples = 0;  // frames folded in, known or not

    OstrelJSON::Json toJson() const;
    static Bucket5m fromJson(const OstrelJSON::Json& json);

    bool operator==(const Bucket5m&) const = default;
};

// Minutes per detected posture pattern.
struct PatternMinutes {
    int forwardHead = 0;
    int leanLeft = 0;
    int leanRight = 0;
    int shoulderTilt = 0;

    OstrelJSON::Json toJson() const;
    static PatternMinutes fromJson(const OstrelJSON::Json& json);

    bool operator==(const PatternMinutes&) const = default;
};

// The record of one calendar day, saved as one JSON file per day.
struct DayLedger {
    static constexpr int currentSchemaVersion = 1;

    int schemaVersion = currentSchemaVersion;  // readers do not check it
    std::string deviceID;                      // written under the key "device_id"
    int rev = 0;                               // 0 when new; +1 per successful save
    DayKey date;
    FatigueState fatigue;  // a copy of the live fatigue taken when the ledger is created or rewritten
    int healthySeconds = 0;
    int heavySeconds = 0;
    int monitoredSeconds = 0;
    int longestHealthySeconds = 0;
    int nudgesShown = 0;
    int unloads = 0;
    PatternMinutes patternMinutes;
    std::vector<Bucket5m> buckets;  // in the order they were closed

    // A new ledger: schema 1, rev 0, every count and pattern minute 0, no buckets.
    static DayLedger fresh(std::string deviceID, DayKey date, FatigueState fatigue);

    OstrelJSON::Json toJson() const;
    // Throws OstrelJSON::DecodeError when a required key is missing or holds the wrong type.
    static DayLedger fromJson(const OstrelJSON::Json& json);

    // The day file's text: one compact JSON object, keys in snake case and sorted.
    Result<std::string, OstrelJSON::EncodeError> encode() const;
    static Result<DayLedger, OstrelJSON::DecodeError> decode(std::string_view text);

    bool operator==(const DayLedger&) const = default;
};

// Runs of qualifying days among a set of ledgers; it has no coded form.
struct StreakInfo {
    int current = 0;  // the run ending today, or yesterday while today does not qualify yet
    int best = 0;     // the longest run among the ledgers given, never less than current

    bool operator==(const StreakInfo&) const = default;
};

}  // namespace ostrel

template <>
struct std::hash<ostrel::DayKey> {
    std::size_t operator()(const ostrel::DayKey& key) const noexcept {
        // Combines year, month and day in that order.
        std::size_t h = std::hash<int>{}(key.year);
        for (int part : {key.month, key.day}) h = h * 1000003u ^ std::hash<int>{}(part);
        return h;
    }
};
