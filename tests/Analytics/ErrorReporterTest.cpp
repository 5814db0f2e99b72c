/*
 * Tests ErrorReporter, which turns OstError reports into app_error events sent through Analytics
 * and folds repeats of one code within a UTC clock hour. The fixture wires a FakeClock-driven
 * ManualExecutor and a RecordingSink into an Analytics hub that the reporter writes to. `report`
 * drains the executor after each call, so events have reached the sink before any check, and
 * `seen` reads them back. As the tests trace it, the first report of a code in an hour is sent at
 * once with count 1. The hour's total is sent as a summary only when a report of that code arrives
 * in another hour, and only if the total exceeds one.
 */
#include "Analytics/ErrorReporter.hpp"

#include <memory>

#include <gtest/gtest.h>

#include "RecordingSink.hpp"
#include "IsoInstant.hpp"

namespace ostrel {
namespace {

using test::RecordingSink;

using test::utc;

// What one app_error event said: its count and time, and the code when it matters.
struct Seen {
    std::string code;
    std::int64_t count;
    Instant at;
    bool operator==(const Seen&) const = default;
};

class ErrorReporterTest : public ::testing::Test {
protected:
    // Events go through the executor, so without runUntilIdle nothing would have reached `local`
    // yet.
    void report(const OstError& error, const char* at) {
        reporter.report(error, utc(at));
        executor.runUntilIdle();
    }

    std::vector<Seen> seen() const {
        std::vector<Seen> out;
        for (const auto& e : local->events) {
            // Every event this reporter sends is expected to be app_error. Any other name fails
            // the test here.
            EXPECT_EQ(e.name, EventName::appError);
            out.push_back({std::get<std::string>(e.params.at("code")), std::get<std::int64_t>(e.params.at("count")),
                           e.timestamp});
        }
        return out;
    }

    FakeClock clock;
    ManualExecutor executor{clock};
    std::shared_ptr<RecordingSink> local = std::make_shared<RecordingSink>();
    Analytics hub{executor, local, nullptr, false, Uuid::random()};
    ErrorReporter reporter{hub};
    // The error reported repeatedly in most tests. Its code keys the window.
    const OstError fallback = OstError::modelLoadFallback();
    const std::string code = fallback.code;
};

TEST_F(ErrorReporterTest, RepeatsAcrossThreeHoursAreFoldedIntoSummaries) {
    report(fallback, "2026-03-01T10:05:00Z");
    report(fallback, "2026-03-01T10:20:00Z");
    report(fallback, "2026-03-01T10:40:00Z");
    EXPECT_EQ(seen(), (std::vector<Seen>{{code, 1, utc("2026-03-01T10:05:00Z")}}));
    // The window starts at the first report, 10:05, and counts all three, including the one
    // already sent.
    EXPECT_EQ(reporter.window(code), (ErrorReporter::HourlyCount{utc("2026-03-01T10:05:00Z"), 3}));

    report(fallback, "2026-03-01T11:02:00Z");
    report(fallback, "2026-03-01T11:30:00Z");
    EXPECT_EQ(reporter.window(code), (ErrorReporter::HourlyCount{utc("2026-03-01T11:02:00Z"), 2}));

    report(fallback, "2026-03-01T12:10:00Z");
    // The 11:02 report sends the 10:00-hour summary (count 3), stamped with the new report's time,
    // then its own first occurrence. Likewise at 12:10 for the two reports of the 11:00 hour.
    EXPECT_EQ(seen(), (std::vector<Seen>{
                          {code, 1, utc("2026-03-01T10:05:00Z")},
                          {code, 3, utc("2026-03-01T11:02:00Z")},
                          {code, 1, utc("2026-03-01T11:02:00Z")},
                          {code, 2, utc("2026-03-01T12:10:00Z")},
                          {code, 1, utc("2026-03-01T12:10:00Z")},
                      }));
    EXPECT_EQ(reporter.window(code), (ErrorReporter::HourlyCount{utc("2026-03-01T12:10:00Z"), 1}));
}

TEST_F(ErrorReporterTest, SingleOccurrenceInAnEarlierHourGivesNoSummary) {
    report(fallback, "2026-03-01T10:05:00Z");
    // The 10:00 hour had only its already-sent first report, so moving to 12:30 sends just the new
    // first occurrence.
    report(fallback, "2026-03-01T12:30:00Z");
    EXPECT_EQ(seen(),
              (std::vector<Seen>{{code, 1, utc("2026-03-01T10:05:00Z")}, {code, 1, utc("2026-03-01T12:30:00Z")}}));
}

TEST_F(ErrorReporterTest, WindowsFollowClockHoursOfUtcNotTheFirstOccurrence) {
    // One second apart but in different UTC hours, so each is a first occurrence with count 1.
    report(fallback, "2026-03-01T10:59:59Z");
    report(fallback, "2026-03-01T11:00:00Z");
    // A half-hour zone changes nothing: 11:29 and 11:31 at +05:30 are 05:59 and 06:01 UTC.
    report(fallback, "2026-03-01T11:29:00+05:30");
    // 05:59 and 06:01 UTC fall in different hours, and both precede the 11:00 window. An earlier
    // hour still starts a new window, and no summary is sent because each window held one report.
    report(fallback, "2026-03-01T11:31:00+05:30");
    EXPECT_EQ(seen(), (std::vector<Seen>{{code, 1, utc("2026-03-01T10:59:59Z")},
                                         {code, 1, utc("2026-03-01T11:00:00Z")},
                                         {code, 1, utc("2026-03-01T05:59:00Z")},
                                         {code, 1, utc("2026-03-01T06:01:00Z")}}));
}

TEST_F(ErrorReporterTest, EachCodeHasItsOwnWindowAndMessageKeysDoNotSplitACode) {
    OstError sameCodeOtherKey{fallback.code, OstErrorDomain::mdl, "model.load.other", true};
    report(fallback, "2026-03-01T10:05:00Z");
    report(OstError::modelSimEncode(), "2026-03-01T10:06:00Z");
    // Same code, other message key, same hour: folded into the first window, so no event.
    report(sameCodeOtherKey, "2026-03-01T10:07:00Z");
    EXPECT_EQ(seen(), (std::vector<Seen>{{code, 1, utc("2026-03-01T10:05:00Z")},
                                         {"OST-MDL201", 1, utc("2026-03-01T10:06:00Z")}}));

    // The summary carries what the error reported now says, not the earlier window's.
    report(sameCodeOtherKey, "2026-03-01T11:00:00Z");
    // The four events are: the 10:05 first, the MDL201 first, the summary, and the new first
    // occurrence at 11:00.
    ASSERT_EQ(local->events.size(), 4u);
    const AnalyticsEvent& summary = local->events[2];
    EXPECT_EQ(summary.params, (AnalyticsParams{{"code", fallback.code},
                                               {"domain", std::string("mdl")},
                                               {"fatal", true},
                                               {"message_key", std::string("model.load.other")},
                                               {"count", std::int64_t{2}}}));
}

TEST_F(ErrorReporterTest, ReportArrivingWhileTheSummaryIsRecordedIsCountedInTheNewWindow) {
    report(fallback, "2026-03-01T10:05:00Z");
    report(fallback, "2026-03-01T10:06:00Z");
    bool reentered = false;
    // Fires while the summary (count 2) is being delivered and reports again from inside that
    // delivery. `reentered` stops it from doing so more than once.
    local->onSend = [&](const AnalyticsEvent& event) {
        if (!reentered && std::get<std::int64_t>(event.params.at("count")) == 2) {
            reentered = true;
            reporter.report(fallback, utc("2026-03-01T11:01:00Z"));
        }
    };
    report(fallback, "2026-03-01T11:00:00Z");
    ASSERT_TRUE(reentered);
    // The re-entrant 11:01 report is folded without an event: the window had already been reset to
    // 11:00 before the summary went out.
    EXPECT_EQ(seen(), (std::vector<Seen>{{code, 1, utc("2026-03-01T10:05:00Z")},
                                         {code, 2, utc("2026-03-01T11:00:00Z")},
                                         {code, 1, utc("2026-03-01T11:00:00Z")}}));
    EXPECT_EQ(reporter.window(code), (ErrorReporter::HourlyCount{utc("2026-03-01T11:00:00Z"), 2}));
}

// hourOf floors toward negative infinity rather than truncating: -0.5 s gives -1 (truncation would
// give 0), and -3600.5 s gives -2.
TEST(ErrorReporterHourTest, HourIsTheFloorOfUnixSecondsOverThirtySixHundred) {
    EXPECT_EQ(ErrorReporter::hourOf(instantFromUnixSeconds(0)), 0);
    EXPECT_EQ(ErrorReporter::hourOf(instantFromUnixSeconds(3599.999)), 0);
    EXPECT_EQ(ErrorReporter::hourOf(instantFromUnixSeconds(3600)), 1);
    EXPECT_EQ(ErrorReporter::hourOf(instantFromUnixSeconds(-0.5)), -1);
    EXPECT_EQ(ErrorReporter::hourOf(instantFromUnixSeconds(-3600)), -1);
    EXPECT_EQ(ErrorReporter::hourOf(instantFromUnixSeconds(-3600.5)), -2);
}

}  // namespace
}  // namespace ostrel
