/*
 * Checks the JSON layer. `ObjectWriter` turns camelCase field names into snake_case keys, and
 * `serialize` writes compact, key-sorted text and refuses any non-finite number. The strict
 * `read*` functions throw `DecodeError` for any other kind of value, and `ObjectReader` finds a
 * member only when `snakeToCamel` of its key equals the requested name. Dates are whole UTC
 * seconds and must lie within a 64-bit nanosecond clock. `parse` refuses input past a million
 * elements and nesting deep enough to exhaust the stack.
 */
#include "Foundation/OstrelJSON.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace ostrel {
namespace {

using OstrelJSON::Json;

TEST(OstrelJSONTest, WritesARecordCompactSortedWithWholeDoublesAndEscapedSolidus) {
    std::optional<double> absent;
    // Only the writer's own field names are converted: `cameraID` is written as `camera_id`, and
    // the absent optional leaves no key at all.
    Json record = OstrelJSON::ObjectWriter()
                      .field("schemaVersion", 1)
                      .field("loadKg", 14.0)
                      .field("ratio", 0.25)
                      .field("cameraID", "usb/cam \"1\"")
                      .optional("personalThresholdKg", absent)
                      .date("savedAt", *OstrelJSON::parseDate("2026-03-01T08:15:00Z"))
                      .field("params", Json{{"zKey", true}, {"aKey", -3}})
                      .done();
    auto text = OstrelJSON::serialize(record);
    ASSERT_TRUE(text);
    // The whole double 14.0 is written as 14, and the solidus in the string is escaped as `\/`
    // next to the escaped quotes.
    EXPECT_EQ(text.value(),
              R"({"camera_id":"usb\/cam \"1\"","load_kg":14,"params":{"aKey":-3,"zKey":true},"ratio":0.25,)"
              R"("saved_at":"2026-03-01T08:15:00Z","schema_version":1})");
}

TEST(OstrelJSONTest, RefusesNonFiniteNumbersAnywhere) {
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        // The bad number sits in an object inside an array inside an object, so `serialize` must
        // check every level.
        Json value = {{"outer", Json::array({1, Json{{"inner", bad}}})}};
        EXPECT_FALSE(OstrelJSON::serialize(value));
    }
}

// A run of capitals becomes one lowercase word, so `cameraID` reads back as `cameraId`: the round
// trip is not the identity for such names. A digit stays with the letters before it, as in
// `l3_enabled`.
TEST(OstrelJSONTest, KeyRulesKeepCapitalRunsTogetherAndReadBackToCamel) {
    struct Case {
        const char* camel;
        const char* snake;
        const char* readBack;
    } cases[] = {
        {"sessionId", "session_id", "sessionId"}, {"cameraID", "camera_id", "cameraId"},
        {"myURLKey", "my_url_key", "myUrlKey"},   {"l3Enabled", "l3_enabled", "l3Enabled"},
        {"schemaVersion", "schema_version", "schemaVersion"}, {"name", "name", "name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.camel);
        EXPECT_EQ(OstrelJSON::camelToSnake(c.camel), c.snake);
        EXPECT_EQ(OstrelJSON::snakeToCamel(c.snake), c.readBack);
    }
    // Leading and trailing underscores survive, and only the inner ones start a capital.
    EXPECT_EQ(OstrelJSON::snakeToCamel("_private_key_"), "_privateKey_");
    EXPECT_EQ(OstrelJSON::snakeToCamel("alreadyCamel"), "alreadyCamel");
}

TEST(OstrelJSONTest, StrictReadersTakeOnlyTheirOwnKind) {
    // `readInt` accepts any number with a whole value, even one written as `2.0` or `1e3`.
    EXPECT_EQ(OstrelJSON::readInt(Json::parse("2.0")), 2);
    EXPECT_EQ(OstrelJSON::readInt(Json::parse("1e3")), 1000);
    EXPECT_EQ(OstrelJSON::readInt(Json::parse("-7")), -7);
    EXPECT_THROW(OstrelJSON::readInt(Json::parse("2.5")), OstrelJSON::DecodeError);
    // 9223372036854775808 is 2^63, one past the largest int64_t, so it is refused like the
    // fraction 2.5.
    EXPECT_THROW(OstrelJSON::readInt(Json::parse("9223372036854775808")), OstrelJSON::DecodeError);
    EXPECT_THROW(OstrelJSON::readInt(Json::parse("1e300")), OstrelJSON::DecodeError);
    // No reader converts between kinds: a bool is not a double, 1 is not a bool and null is not a
    // string.
    EXPECT_THROW(OstrelJSON::readDouble(Json::parse("true")), OstrelJSON::DecodeError);
    EXPECT_THROW(OstrelJSON::readBool(Json::parse("1")), OstrelJSON::DecodeError);
    EXPECT_THROW(OstrelJSON::readString(Json::parse("null")), OstrelJSON::DecodeError);
    EXPECT_DOUBLE_EQ(OstrelJSON::readDouble(Json::parse("3")), 3.0);
}

TEST(OstrelJSONTest, ObjectReaderMatchesConvertedKeysSkipsUnknownAndFailsOnMissing) {
    auto parsed = OstrelJSON::parse(R"({"session_id":"x","extra_member":1,"maybe":null})");
    ASSERT_TRUE(parsed);
    // The second argument prefixes every error, giving messages such as `event.name: missing`.
    OstrelJSON::ObjectReader reader(parsed.value(), "event");
    EXPECT_EQ(reader.reqString("sessionId"), "x");
    // A null member reads as absent for an optional, and the unknown `extra_member` is ignored.
    EXPECT_EQ(reader.optInt("maybe"), std::nullopt);
    try {
        reader.reqString("name");
        FAIL() << "a missing member must fail";
    } catch (const OstrelJSON::DecodeError& e) {
        EXPECT_STREQ(e.what(), "event.name: missing");
    }
}

TEST(OstrelJSONTest, ObjectReaderMatchesExactlyTheKeysTheReadingRuleProduces) {
    const std::vector<std::string> keys{"session_id", "_private_key_", "a__b", "ALL_CAPS", "x",         "__",
                                        "camelCase",  "l3_enabled",    "my_url_key", "_lead", "trail_", "URL_key"};
    // These names are near misses, such as `sessionID` for `session_id`, whose conversion is
    // `sessionId`.
    std::vector<std::string> codingKeys{"sessionID", "privateKey", "aB", "allCaps", "Lead", "urlKey"};
    // Adds each key's own conversion, so every key has exactly the candidates that match it.
    for (const auto& key : keys) codingKeys.push_back(OstrelJSON::snakeToCamel(key));
    for (const auto& key : keys) {
        Json object = {{key, 1}};
        OstrelJSON::ObjectReader reader(object, "record");
        for (const auto& codingKey : codingKeys) {
            SCOPED_TRACE(key + " ~ " + codingKey);
            // `find` matches exactly when the converted key equals the name, so no other spelling
            // that converts differently is accepted.
            EXPECT_EQ(reader.find(codingKey) != nullptr, OstrelJSON::snakeToCamel(key) == codingKey);
        }
    }
}

TEST(OstrelJSONTest, DatesAreWholeSecondsInUtcAndReadWithZoneOrOffsetOnly) {
    auto at = *OstrelJSON::parseDate("2026-03-01T08:15:00Z");
    // Fractions are cut to the whole second below, so 900 ms later prints 08:15:00 and 100 ms
    // earlier prints 08:14:59.
    EXPECT_EQ(OstrelJSON::formatDate(at + std::chrono::milliseconds(900)), "2026-03-01T08:15:00Z");
    EXPECT_EQ(OstrelJSON::formatDate(at - std::chrono::milliseconds(100)), "2026-03-01T08:14:59Z");
    // An offset is folded into UTC: 10:15 at +02:00 and 03:15 at -05:00 are the same instant as
    // 08:15Z.
    EXPECT_EQ(OstrelJSON::parseDate("2026-03-01T10:15:00+02:00"), at);
    EXPECT_EQ(OstrelJSON::parseDate("2026-03-01T03:15:00-05:00"), at);
    // Refused in turn: fractional seconds, a space for `T`, no zone, 30 February, hour 24, and an
    // offset without its colon.
    for (const char* bad : {"2026-03-01T08:15:00.900Z", "2026-03-01 08:15:00Z", "2026-03-01T08:15:00", "2026-02-30T00:00:00Z",
                            "2026-03-01T24:00:00Z", "2026-03-01T08:15:00+0200"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(OstrelJSON::parseDate(bad), std::nullopt);
    }
}

TEST(OstrelJSONTest, DatesOutsideWhatTheClockHoldsAreMalformed) {
    // 64-bit nanoseconds since 1970 reach from 1677-09-21T00:12:43.15Z to 2262-04-11T23:47:16.85Z.
    struct Case {
        const char* text;
        bool reads;
    };
    // Each edge of the clock range appears once as just inside and once as just past it, in both Z
    // and offset forms.
    for (const Case& c : std::initializer_list<Case>{
             {"1677-09-21T00:12:44Z", true},
             {"1677-09-21T00:12:43Z", false},
             {"1677-09-20T23:12:44-01:00", true},
             {"1677-09-21T01:12:43+01:00", false},
             {"2262-04-11T23:47:16Z", true},
             {"2262-04-11T23:47:17Z", false},
             {"2262-04-12T01:47:16+02:00", true},
             {"2262-04-11T22:47:17-01:00", false},
             {"2611-07-04T09:38:53Z", false},
             {"0000-01-01T00:00:00Z", false},
             {"9999-12-31T23:59:59Z", false},
         }) {
        SCOPED_TRACE(c.text);
        auto at = OstrelJSON::parseDate(c.text);
        ASSERT_EQ(at.has_value(), c.reads);
        // Only the Z forms can round-trip, because `formatDate` always writes UTC with Z.
        if (at && std::string_view(c.text).ends_with("Z")) {
            EXPECT_EQ(OstrelJSON::formatDate(*at), c.text);
        }
    }
    // Through a record, such a date fails the whole read like any other bad value.
    auto record = OstrelJSON::parse(R"({"saved_at":"2611-07-04T09:38:53Z"})").value();
    // `reqDate` reports an out-of-range date as a `DecodeError`, the same as any other bad member.
    EXPECT_THROW(OstrelJSON::ObjectReader(record, "record").reqDate("savedAt"), OstrelJSON::DecodeError);
}

TEST(OstrelJSONTest, AMillionElementsParseAndOneMoreIsRefused) {
    // Elements are one, plus every bracket that opens and every comma: n numbers in an array are n + 1.
    auto arrayOf = [](std::size_t n) {
        std::string text = "[";
        for (std::size_t i = 0; i < n; ++i) text += i == 0 ? "0" : ",0";
        return text + "]";
    };
    // By that count, 999,999 numbers cost 1 + 1 + 999,998 = 1,000,000 elements, the most allowed.
    // One more number makes 1,000,001.
    auto largest = OstrelJSON::parse(arrayOf(999'999));
    ASSERT_TRUE(largest);
    EXPECT_EQ(largest.value().size(), 999'999u);
    EXPECT_FALSE(OstrelJSON::parse(arrayOf(1'000'000)));
    // An empty object costs two: its bracket and its comma.
    auto objects = [](std::size_t n) {
        std::string text = "[";
        for (std::size_t i = 0; i < n; ++i) text += i == 0 ? "{}" : ",{}";
        return text + "]";
    };
    // n empty objects cost 2n + 1, so 499,999 objects are 999,999 elements and 500,000 objects are
    // 1,000,001.
    EXPECT_TRUE(OstrelJSON::parse(objects(499'999)));
    EXPECT_FALSE(OstrelJSON::parse(objects(500'000)));
    // Commas and brackets inside strings are text, not values.
    EXPECT_TRUE(OstrelJSON::parse("[\"" + std::string(2'000'000, ',') + std::string(1'000, '{') + "\"]"));
}

TEST(OstrelJSONTest, DeepNestingIsRefusedInsteadOfExhaustingTheStack) {
    // 100,000 open brackets are only 100,001 elements, well under the million, so it is the depth
    // limit that refuses this input.
    std::string deep(100000, '[');
    deep += std::string(100000, ']');
    EXPECT_FALSE(OstrelJSON::parse(deep));
    // Brackets inside a string add no depth, and shallow real nesting still parses.
    EXPECT_TRUE(OstrelJSON::parse(R"({"a":"[[[[[[","b":[[[]]]})"));
}

}  // namespace
}  // namespace ostrel
