/*
 * Checks how AnalyticsEvent is written and read back. Output is compact with sorted keys, an
 * upper-case session identifier and a timestamp cut to the whole second. Encoding fails on
 * non-finite parameters and decoding on malformed text. The tests also fix the order in which JSON
 * values become analytics values, and the table of event names. appErrorEvent gives most tests one
 * event holding a string, an integer and a boolean parameter.
 */
#include "Analytics/AnalyticsEvent.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "EventRun.hpp"
#include "IsoInstant.hpp"

namespace ostrel {
namespace {

using test::runID;

AnalyticsEvent appErrorEvent(Instant at) {
    return AnalyticsEvent{EventName::appError,
                          {{"code", std::string("OST-MDL110")},
                           {"count", std::int64_t{1}},
                           {"domain", std::string("mdl")},
                           {"fatal", false},
                           {"message_key", std::string("model.load.fallback")}},
                          runID,
                          at};
}

using test::utc;

TEST(AnalyticsEventTest, AppErrorEventIsWrittenCompactSortedWithUpperCaseRunIdAndWholeSecond) {
    // The extra 900 ms is dropped, not rounded up, so the written timestamp ends on the whole
    // second.
    auto text = appErrorEvent(utc("2026-03-01T08:15:00Z") + std::chrono::milliseconds(900)).encode();
    ASSERT_TRUE(text.ok());
    EXPECT_EQ(text.value(),
              R"({"name":"app_error","params":{"code":"OST-MDL110","count":1,"domain":"mdl","fatal":false,)"
              R"("message_key":"model.load.fallback"},"session_id":"0F8E2C4A-9B1D-4E6F-A3C5-7D9E1B2F4A60",)"
              R"("timestamp":"2026-03-01T08:15:00Z"})");
}

TEST(AnalyticsEventTest, EventWithoutParametersWritesEmptyObject) {
    AnalyticsEvent event{EventName::dashboardOpened, {}, runID, utc("2026-03-01T08:15:00Z")};
    auto text = event.encode();
    ASSERT_TRUE(text.ok());
    // An empty parameter map is still written, as an empty object.
    EXPECT_NE(text.value().find(R"("params":{})"), std::string::npos) << text.value();
}

TEST(AnalyticsEventTest, ReadsBackWithMapKeysAsTheyStandAndTheTimeCutToTheSecond) {
    auto written = appErrorEvent(utc("2026-03-01T08:15:00Z") + std::chrono::milliseconds(900)).encode();
    ASSERT_TRUE(written.ok());
    auto read = AnalyticsEvent::decode(written.value());
    ASSERT_TRUE(read.ok()) << read.error().what();
    // Equality holds only against the event at the whole second, which shows that decode sees the
    // cut time.
    EXPECT_EQ(read.value(), appErrorEvent(utc("2026-03-01T08:15:00Z")));
    EXPECT_EQ(read.value().params.count("message_key"), 1u);
}

TEST(AnalyticsEventTest, NonFiniteParameterFailsTheWholeEncoding) {
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        AnalyticsEvent event = appErrorEvent(utc("2026-03-01T08:15:00Z"));
        // One bad parameter fails the whole encoding rather than being dropped.
        event.params["kg"] = bad;
        EXPECT_FALSE(event.encode().ok());
    }
}

TEST(AnalyticsEventTest, ValuesReadAsBoolThenIntThenDoubleThenString) {
    struct Case {
        const char* json;
        AnalyticsValue expected;
    };
    // Whole numbers read as integers whatever their spelling, so 2.0 and 1e3 give int64. 1e19
    // exceeds the int64 maximum of about 9.2e18 and stays a double. Quoted text stays a string
    // even when it looks like a number or a bool.
    const Case cases[] = {
        {"true", true},
        {"false", false},
        {"2", std::int64_t{2}},
        {"2.0", std::int64_t{2}},
        {"1e3", std::int64_t{1000}},
        {"-7", std::int64_t{-7}},
        {"2.5", 2.5},
        {"1e19", 1e19},  // whole, but beyond the 64-bit range
        {"\"1\"", std::string("1")},
        {"\"true\"", std::string("true")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(analyticsValueFromJson(OstrelJSON::Json::parse(c.json)), c.expected);
    }
}

TEST(AnalyticsEventTest, DoubleTwoIsWrittenAsTwoAndReadsBackAsInt) {
    AnalyticsEvent event{
        EventName::nudgeShown, {{"kg", 2.0}, {"threshold_kg", 2.5}}, runID, utc("2026-03-01T08:15:00Z")};
    auto text = event.encode();
    ASSERT_TRUE(text.ok());
    // The double 2.0 is written as 2, so reading it back gives an integer: the parameter's type
    // does not survive the round trip.
    EXPECT_NE(text.value().find(R"({"kg":2,"threshold_kg":2.5})"), std::string::npos) << text.value();
    auto read = AnalyticsEvent::decode(text.value());
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.value().params.at("kg"), AnalyticsValue(std::int64_t{2}));
    EXPECT_EQ(read.value().params.at("threshold_kg"), AnalyticsValue(2.5));
}

TEST(AnalyticsEventTest, NanEqualsNothing) {
    AnalyticsValue nan = std::nan("");
    // NaN is unequal to itself as a plain double is, and true differs from integer 1 because they
    // are different alternatives.
    EXPECT_NE(nan, nan);
    EXPECT_NE(AnalyticsValue(true), AnalyticsValue(std::int64_t{1}));
}

TEST(AnalyticsEventTest, MalformedEventsFailToRead) {
    // The session identifier here is lower case, so decoding accepts it in that case as well.
    const std::string valid =
        R"({"name":"app_launched","params":{"first_launch":true},"session_id":"0f8e2c4a-9b1d-4e6f-a3c5-7d9e1b2f4a60","timestamp":"2026-03-01T08:15:00Z"})";
    ASSERT_TRUE(AnalyticsEvent::decode(valid).ok());
    auto with = [&](const std::string& from, const std::string& to) {
        std::string text = valid;
        // Only the first occurrence is replaced, so each bad text differs from valid by a single
        // edit.
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    // The edits cover a wrongly cased name and an unknown one, null, array and object parameter
    // values, each required member missing, fractional seconds, params as an array, and the first
    // closing brace removed, which breaks the JSON.
    const std::string bad[] = {
        with("app_launched", "App_Launched"),
        with("app_launched", "app_opened"),
        with("true", "null"),
        with("true", "[1]"),
        with("true", "{}"),
        with(R"("params":{"first_launch":true},)", ""),
        with(R"(,"timestamp":"2026-03-01T08:15:00Z")", ""),
        with(R"("session_id":"0f8e2c4a-9b1d-4e6f-a3c5-7d9e1b2f4a60",)", ""),
        with("08:15:00Z", "08:15:00.5Z"),
        with(R"("params":{"first_launch":true})", R"("params":[])"),
        with("}", ""),
    };
    for (const auto& text : bad) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(AnalyticsEvent::decode(text).ok());
    }
}

TEST(AnalyticsEventTest, ExtraMembersAreSkippedAndOffsetsAccepted) {
    // The unknown member is skipped, and 09:15 at +01:00 reads as the same instant as 08:15Z.
    auto read = AnalyticsEvent::decode(
        R"({"extra":1,"name":"app_launched","params":{},"session_id":"0F8E2C4A-9B1D-4E6F-A3C5-7D9E1B2F4A60","timestamp":"2026-03-01T09:15:00+01:00"})");
    ASSERT_TRUE(read.ok()) << read.error().what();
    EXPECT_EQ(read.value(), (AnalyticsEvent{EventName::appLaunched, {}, runID, utc("2026-03-01T08:15:00Z")}));
}

TEST(AnalyticsEventTest, EventNamesAreTheThirtySixRawValuesInOrder) {
    constexpr auto all = allCases<EventName>();
    // The count is checked at compile time, so adding a name fails the build until this is
    // updated.
    static_assert(all.size() == 36);
    EXPECT_EQ(all.front(), EventName::appLaunched);
    EXPECT_EQ(all.back(), EventName::crashReport);
    EXPECT_EQ(rawValue(EventName::fakeDoorTeaserClicked), "fake_door_teaser_clicked");
    EXPECT_EQ(rawValue(EventName::mcpTuningChange), "mcp_tuning_change");
    for (EventName name : all) {
        SCOPED_TRACE(std::string(rawValue(name)));
        // Every raw value maps back to its own name.
        EXPECT_EQ(fromRaw<EventName>(rawValue(name)), name);
    }
    // Matching is exact: a difference in case and a trailing space both fail.
    EXPECT_EQ(fromRaw<EventName>("App_Launched"), std::nullopt);
    EXPECT_EQ(fromRaw<EventName>("app_launched "), std::nullopt);
}

}  // namespace
}  // namespace ostrel
