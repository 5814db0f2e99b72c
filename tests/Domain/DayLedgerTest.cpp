/*
 * Checks the day ledger's file format and its date key. smallLedger builds one ledger with every
 * field filled, and smallLedgerFile is the exact text its encode must produce. Most tests parse
 * that text, change one member through a JSON pointer and pass the result to DayLedger::decode
 * through decodeJson, so each case differs from a known-good file by a single edit. The remaining
 * tests cover fresh ledgers, headroom, and DayKey text, equality, ordering and lookup by local
 * calendar.
 */
#include "Domain/DayLedger.hpp"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "PostureFixtures.hpp"

namespace ostrel {
namespace {

using test::utc;
using Json = OstrelJSON::Json;

// Every field is set away from its default, so a field that is dropped, swapped or misnamed
// changes the byte comparison. The second bucket has no averages and the unknown state, so the
// left-out optional keys are exercised too.
DayLedger smallLedger() {
    DayKey day{2025, 3, 7};
    FatigueState fatigue = FatigueState::zero(day);
    fatigue.fatigue = 12.5;
    fatigue.fatigueRawKgMin = 40.5;
    fatigue.dailyLoadRatio = 0.25;
    fatigue.peak = PeakRecord{18, utc(2025, 3, 7, 14, 5, 9)};
    DayLedger ledger = DayLedger::fresh("DEV-1", day, fatigue);
    // fresh starts rev at 0, as the fresh-ledger test checks, so it is raised here to make rev
    // visible in the file.
    ledger.rev = 3;
    ledger.healthySeconds = 120;
    ledger.heavySeconds = 30;
    ledger.monitoredSeconds = 200;
    ledger.longestHealthySeconds = 60;
    ledger.nudgesShown = 2;
    ledger.unloads = 1;
    ledger.patternMinutes = {1, 2, 3, 4};
    ledger.buckets = {Bucket5m{545, 15.0, 18.0, BucketState::heavy, 6},
                      Bucket5m{550, std::nullopt, std::nullopt, BucketState::unknown, 2}};
    return ledger;
}

// The day file of smallLedger(): compact, keys in snake case and sorted, the empty options left out.
const std::string smallLedgerFile =
    R"({"buckets":[{"avg_kg":15,"dominant_state":"heavy","max_kg":18,"samples":6,"start_minute_of_day":545},)"
    R"({"dominant_state":"unknown","samples":2,"start_minute_of_day":550}],)"
    R"("date":{"day":7,"month":3,"year":2025},"device_id":"DEV-1",)"
    R"("fatigue":{"daily_load_ratio":0.25,"day":{"day":7,"month":3,"year":2025},"fatigue":12.5,)"
    R"("fatigue_raw_kg_min":40.5,"peak":{"at":"2025-03-07T14:05:09Z","kg":18}},)"
    R"("healthy_seconds":120,"heavy_seconds":30,"longest_healthy_seconds":60,"monitored_seconds":200,)"
    R"("nudges_shown":2,"pattern_minutes":{"forward_head":1,"lean_left":2,"lean_right":3,"shoulder_tilt":4},)"
    R"("rev":3,"schema_version":1,"unloads":1})";

// Each test edits a parsed copy of the expected file. decodeJson dumps it back to text because
// decode takes a string, so decode reads the JSON library's output rather than the hand-written
// file.
Json smallLedgerJson() {
    return Json::parse(smallLedgerFile);
}

Result<DayLedger, OstrelJSON::DecodeError> decodeJson(const Json& json) {
    return DayLedger::decode(json.dump());
}

// The whole string is compared, which fixes key order, the number form (avg_kg 15.0 written as 15)
// and the omitted empty options all at once.
TEST(DayLedgerTest, DayFileIsWrittenByteForByte) {
    auto text = smallLedger().encode();
    ASSERT_TRUE(text.ok());
    EXPECT_EQ(text.value(), smallLedgerFile);
}

TEST(DayLedgerTest, DayFileReadsBackFieldForField) {
    auto decoded = DayLedger::decode(smallLedgerFile);
    ASSERT_TRUE(decoded.ok()) << decoded.error().what();
    // Equality covers every field; the device id is checked separately as well so a failure names
    // it directly.
    EXPECT_EQ(decoded.value(), smallLedger());
    EXPECT_EQ(decoded.value().deviceID, "DEV-1");
}

// restStreakStart is empty in smallLedger, so this is the one place that optional instant is
// encoded. find checks its UTC text form without depending on where the key falls in the output.
TEST(DayLedgerTest, RestStartIsWrittenAsADateAndReadBack) {
    DayLedger ledger = smallLedger();
    ledger.fatigue.restStreakStart = utc(2025, 3, 7, 15, 0, 0);
    auto text = ledger.encode();
    ASSERT_TRUE(text.ok());
    EXPECT_NE(text.value().find(R"("rest_streak_start":"2025-03-07T15:00:00Z")"), std::string::npos);
    auto decoded = DayLedger::decode(text.value());
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(decoded.value(), ledger);
}

// An explicit JSON null decodes the same as a missing key, to an empty optional, for the peak, the
// rest start and both bucket averages.
TEST(DayLedgerTest, NullPeakAndNullAveragesReadAsAbsent) {
    Json json = smallLedgerJson();
    json["fatigue"]["peak"] = nullptr;
    json["fatigue"]["rest_streak_start"] = nullptr;
    json["buckets"][0]["avg_kg"] = nullptr;
    json["buckets"][0]["max_kg"] = nullptr;
    auto decoded = decodeJson(json);
    ASSERT_TRUE(decoded.ok()) << decoded.error().what();
    EXPECT_FALSE(decoded.value().fatigue.peak);
    EXPECT_FALSE(decoded.value().fatigue.restStreakStart);
    EXPECT_FALSE(decoded.value().buckets[0].avgKg);
    EXPECT_FALSE(decoded.value().buckets[0].maxKg);
}

// State names match exactly and case-sensitively. Upper-case, mixed-case, empty and unlisted names
// make the whole decode fail instead of falling back to unknown.
TEST(DayLedgerTest, EveryStateNameIsAcceptedAndNoOther) {
    const std::vector<std::pair<std::string, std::optional<BucketState>>> cases{
        {"good", BucketState::good},
        {"watch", BucketState::watch},
        {"heavy", BucketState::heavy},
        {"away", BucketState::away},
        {"paused", BucketState::paused},
        {"off", BucketState::off},
        {"unknown", BucketState::unknown},
        {"HEAVY", std::nullopt},
        {"Off", std::nullopt},
        {"", std::nullopt},
        {"idle", std::nullopt},
    };
    for (const auto& [name, expected] : cases) {
        SCOPED_TRACE(name);
        Json json = smallLedgerJson();
        json["buckets"][1]["dominant_state"] = name;
        auto decoded = decodeJson(json);
        // ok must equal whether an expected state exists, so both a wrong acceptance and a wrong
        // rejection fail here.
        ASSERT_EQ(decoded.ok(), expected.has_value());
        if (expected) {
            EXPECT_EQ(decoded.value().buckets[1].dominantState, *expected);
        }
    }
}

// Each pointer is erased from a fresh copy, one at a time. Null is accepted for the peak itself,
// but when a peak is present its kg and at members are required, and the same holds for the
// members of each bucket.
TEST(DayLedgerTest, MissingRequiredKeyFailsTheWholeLedger) {
    // JSON pointers of required members, at every level of the file.
    const std::vector<std::string> required{
        "/schema_version",
        "/rev",
        "/date",
        "/fatigue",
        "/buckets",
        "/device_id",
        "/healthy_seconds",
        "/heavy_seconds",
        "/monitored_seconds",
        "/longest_healthy_seconds",
        "/nudges_shown",
        "/unloads",
        "/pattern_minutes",
        "/date/year",
        "/date/month",
        "/date/day",
        "/fatigue/fatigue",
        "/fatigue/fatigue_raw_kg_min",
        "/fatigue/daily_load_ratio",
        "/fatigue/day",
        "/fatigue/day/day",
        "/fatigue/peak/kg",
        "/fatigue/peak/at",
        "/buckets/0/start_minute_of_day",
        "/buckets/0/dominant_state",
        "/buckets/0/samples",
        "/pattern_minutes/forward_head",
        "/pattern_minutes/lean_left",
        "/pattern_minutes/lean_right",
        "/pattern_minutes/shoulder_tilt",
    };
    for (const std::string& pointer : required) {
        SCOPED_TRACE(pointer);
        Json json = smallLedgerJson();
        Json::json_pointer path(pointer);
        // parent_pointer and back split, for example, "/buckets/0/samples" into the object at
        // "/buckets/0" and the key "samples", so erase removes exactly that member.
        json[path.parent_pointer()].erase(path.back());
        EXPECT_FALSE(decodeJson(json).ok());
    }
}

// Each case replaces one value with the wrong JSON type or range. The cases are a fraction where
// an integer is expected, numbers written as strings, an integer too large for the record, an
// object in place of the bucket array, a date string in place of the date object, a time with
// fractional seconds, and a number in place of a state name.
TEST(DayLedgerTest, ValuesOfTheWrongTypeFail) {
    const std::vector<std::pair<std::string, Json>> cases{
        {"/rev", 1.5},
        {"/healthy_seconds", "120"},
        {"/unloads", 4294967296LL},  // whole, but no Int of the record
        {"/device_id", 7},
        {"/buckets", Json::object()},
        {"/date", "2025-03-07"},
        {"/fatigue/peak/at", "2025-03-07T14:05:09.5Z"},
        {"/fatigue/fatigue", "12.5"},
        {"/buckets/0/dominant_state", 2},
    };
    for (const auto& [pointer, value] : cases) {
        SCOPED_TRACE(pointer);
        Json json = smallLedgerJson();
        json[Json::json_pointer(pointer)] = value;
        EXPECT_FALSE(decodeJson(json).ok());
    }
}

// Unknown keys are dropped on decode at the top level and inside date, fatigue, peak, buckets and
// pattern minutes. Re-encoding therefore gives back the original file byte for byte.
TEST(DayLedgerTest, ExtraKeysAtAnyLevelAreSkippedAndNotWrittenAgain) {
    Json json = smallLedgerJson();
    json["mood"] = "calm";
    json["date"]["era"] = "CE";
    json["fatigue"]["trend"] = 3;
    json["fatigue"]["peak"]["source"] = "camera";
    json["buckets"][0]["colour"] = "red";
    json["pattern_minutes"]["slouch"] = 9;
    auto decoded = decodeJson(json);
    ASSERT_TRUE(decoded.ok()) << decoded.error().what();
    EXPECT_EQ(decoded.value(), smallLedger());
    EXPECT_EQ(decoded.value().encode().value(), smallLedgerFile);
}

// Decode does no range checking: a later schema version, month 13, day 40 and a negative rev all
// pass through unchanged, so any checks on them must happen after decoding.
TEST(DayLedgerTest, ValuesAreTakenAsTheyStand) {
    Json json = smallLedgerJson();
    json["schema_version"] = 2;
    json["date"] = {{"year", 2025}, {"month", 13}, {"day", 40}};
    json["rev"] = -1;
    auto decoded = decodeJson(json);
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(decoded.value().schemaVersion, 2);
    EXPECT_EQ(decoded.value().date, (DayKey{2025, 13, 40}));
    EXPECT_EQ(decoded.value().rev, -1);
}

// fresh stores the given fatigue as it is, even though its day (the 7th) differs from the ledger's
// date (the 8th), and zeroes every counter. The sum tests all six counters in one expression.
TEST(DayLedgerTest, FreshLedgerStartsEmptyWithTheGivenFatigue) {
    FatigueState fatigue = FatigueState::zero({2025, 3, 7});
    fatigue.fatigue = 30;
    DayLedger ledger = DayLedger::fresh("DEV-9", {2025, 3, 8}, fatigue);
    EXPECT_EQ(ledger.schemaVersion, 1);
    EXPECT_EQ(ledger.rev, 0);
    EXPECT_EQ(ledger.deviceID, "DEV-9");
    EXPECT_EQ(ledger.date, (DayKey{2025, 3, 8}));
    EXPECT_EQ(ledger.fatigue, fatigue);
    EXPECT_EQ(ledger.healthySeconds + ledger.heavySeconds + ledger.monitoredSeconds + ledger.longestHealthySeconds +
                  ledger.nudgesShown + ledger.unloads,
              0);
    EXPECT_EQ(ledger.patternMinutes, PatternMinutes{});
    EXPECT_TRUE(ledger.buckets.empty());
}

// headroom is what the index leaves of 100: 80 leaves 20, and 0 leaves 100.
TEST(DayLedgerTest, HeadroomIsWhatTheIndexLeaves) {
    FatigueState state;
    state.fatigue = 80;
    EXPECT_DOUBLE_EQ(state.headroom(), 20);
    state.fatigue = 0;
    EXPECT_DOUBLE_EQ(state.headroom(), 100);
}

// The year is padded to four digits and the month and day to two, so year 987 is written "0987".
TEST(DayKeyTest, TextIsZeroPaddedYearMonthDay) {
    EXPECT_EQ((DayKey{2025, 3, 7}).text(), "2025-03-07");
    EXPECT_EQ((DayKey{987, 12, 31}).text(), "0987-12-31");
}

// The set collapses the duplicate 7 March into one entry, which relies on DayKey's hash and
// equality. The ordering cases cross a year boundary and a month boundary, so the year outranks
// the month and the month outranks the day.
TEST(DayKeyTest, KeysAreEqualByAllThreeFieldsAndOrderedByYearMonthDay) {
    std::unordered_set<DayKey> keys{{2025, 3, 7}, {2025, 3, 8}, {2025, 3, 7}};
    EXPECT_EQ(keys.size(), 2u);
    EXPECT_LT((DayKey{2024, 12, 31}), (DayKey{2025, 1, 1}));
    EXPECT_LT((DayKey{2025, 2, 28}), (DayKey{2025, 3, 1}));
    EXPECT_LT((DayKey{2025, 3, 1}), (DayKey{2025, 3, 2}));
}

// The date is taken after applying the calendar's offset in seconds. 23:30 UTC with +3600 is 00:30
// on the 8th, and 00:30 UTC with -3600 is 23:30 on the 6th.
TEST(DayKeyTest, DayOfAnInstantFollowsTheLocalCalendar) {
    Instant at = utc(2025, 3, 7, 23, 30);
    EXPECT_EQ(DayKey::of(at, FixedOffsetCalendar(0)), (DayKey{2025, 3, 7}));
    EXPECT_EQ(DayKey::of(at, FixedOffsetCalendar(3600)), (DayKey{2025, 3, 8}));
    EXPECT_EQ(DayKey::of(utc(2025, 3, 7, 0, 30), FixedOffsetCalendar(-3600)), (DayKey{2025, 3, 6}));
}

}  // namespace
}  // namespace ostrel
