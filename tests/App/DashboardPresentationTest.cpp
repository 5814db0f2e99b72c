/*
 * Tests the pure formatting functions of DashboardPresentation, which turn a day ledger or a
 * fatigue state into dashboard figures. These are the sample-weighted average load, the healthy
 * share, the load and heavy-time deltas against the previous day with their tones, the five-minute
 * timeline, and the peak line with its reference object. Each test is table driven over small
 * ledgers built by the helpers below. Expected texts for a drop use the shared minus sign rather
 * than a hyphen.
 */
#include <gtest/gtest.h>

#include "Dashboard/DashboardPresentation.hpp"
#include "MinusSign.hpp"
#include "ScopedOverrides.hpp"

namespace ostrel {
namespace {

using P = DashboardPresentation;
using test::minusSign;

// Builds a good-state bucket starting `start` minutes after midnight, passing `kg` for both of its
// load values. `samples` is the weight the average uses.
Bucket5m bucket(int start, std::optional<double> kg, int samples = 300) {
    return Bucket5m{start, kg, kg, BucketState::good, samples};
}

// A default ledger with only its buckets set.
DayLedger ledgerWith(std::vector<Bucket5m> buckets) {
    DayLedger ledger;
    ledger.buckets = std::move(buckets);
    return ledger;
}

TEST(DashboardPresentationTest, AverageLoadIsWeightedBySamplesAndAbsentWithoutLoadedSamples) {
    // 10 kg × 1 and 20 kg × 3: the weighted mean 17.5, not the plain mean 15; a bucket without load adds nothing.
    EXPECT_DOUBLE_EQ(
        *P::averageLoadKg(ledgerWith({bucket(0, 10.0, 1), bucket(5, std::nullopt, 50), bucket(10, 20.0, 3)})), 17.5);
    // Each case must give no average. Either there is nothing to average, no bucket has a load, or
    // the loaded buckets' samples sum to zero, where a weighted mean would divide by zero.
    const struct {
        const char* name;
        std::vector<Bucket5m> buckets;
    } absent[] = {
        {"no buckets", {}},
        {"no bucket with a load", {bucket(0, std::nullopt), bucket(5, std::nullopt)}},
        {"loads without samples", {bucket(0, 14.0, 0), bucket(5, 18.0, 0)}},
    };
    for (const auto& c : absent) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(P::averageLoadKg(ledgerWith(c.buckets)));
    }
}

// The share is healthy seconds over monitored seconds as a whole percent. For example, 1 of 8 is
// 12.5 and becomes 13, and 15336 of 21600 is exactly 71. Zero monitored seconds gives no share
// even when healthy time is present.
TEST(DashboardPresentationTest, HealthyShareRoundsHalfAwayFromZeroAndNeedsMonitoredTime) {
    const struct {
        int healthyS, monitoredS;
        std::optional<int> pct;
    } cases[] = {
        {1, 8, 13},          // 12.5 goes up
        {3, 8, 38},          // 37.5 goes up
        {15336, 21600, 71},  // 71.0
        {0, 21600, 0},
        {21600, 21600, 100},
        {120, 0, std::nullopt},  // healthy time without monitored time has no share
    };
    for (const auto& c : cases) {
        DayLedger ledger;
        ledger.healthySeconds = c.healthyS;
        ledger.monitoredSeconds = c.monitoredS;
        EXPECT_EQ(P::healthyPct(ledger), c.pct) << c.healthyS << " of " << c.monitoredS;
    }
}

// The delta is today minus yesterday, shown to one decimal. At ±0.05 kg or beyond, a drop is good
// and a rise is bad. Inside that band the tone is neutral and the text is +0.0, even for −0.04, so
// a value that rounds to zero never carries the minus sign.
TEST(DashboardPresentationTest, LoadDeltaThresholdsAreInclusiveAndOnlyAClearDropTakesTheMinusSign) {
    const struct {
        double today, yesterday;
        std::string text;
        DeltaTone tone;
    } cases[] = {
        {12.0, 13.0, minusSign + "1.0 kg vs yesterday", DeltaTone::good},
        {12.7, 13.0, minusSign + "0.3 kg vs yesterday", DeltaTone::good},
        {13.3, 13.0, "+0.3 kg vs yesterday", DeltaTone::bad},
        {12.96, 13.0, "+0.0 kg vs yesterday", DeltaTone::neutral},  // −0.04
        {13.04, 13.0, "+0.0 kg vs yesterday", DeltaTone::neutral},
        {13.0, 13.0, "+0.0 kg vs yesterday", DeltaTone::neutral},
        {0.0, 0.05, minusSign + "0.1 kg vs yesterday", DeltaTone::good},  // exactly −0.05
        {0.05, 0.0, "+0.1 kg vs yesterday", DeltaTone::bad},          // exactly +0.05
        {0.0, 0.0499, "+0.0 kg vs yesterday", DeltaTone::neutral},
        {0.0499, 0.0, "+0.0 kg vs yesterday", DeltaTone::neutral},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto delta = P::loadDelta(c.today, c.yesterday);
        ASSERT_TRUE(delta);
        EXPECT_EQ(delta->text, c.text);
        EXPECT_EQ(delta->tone, c.tone);
    }
    // A missing figure on either side gives no delta at all.
    EXPECT_FALSE(P::loadDelta(std::nullopt, 12.0));
    EXPECT_FALSE(P::loadDelta(12.0, std::nullopt));
}

// Whole minutes, today minus yesterday: 5 − 12 = −7 is good, 18 − 12 = +6 is bad, and equal
// minutes give a neutral +0.
TEST(DashboardPresentationTest, HeavyDeltaSignAndTone) {
    EXPECT_EQ(P::heavyDelta(5, 12), (P::Delta{minusSign + "7 min vs yesterday", DeltaTone::good}));
    EXPECT_EQ(P::heavyDelta(12, 12), (P::Delta{"+0 min vs yesterday", DeltaTone::neutral}));
    EXPECT_EQ(P::heavyDelta(18, 12), (P::Delta{"+6 min vs yesterday", DeltaTone::bad}));
    EXPECT_FALSE(P::heavyDelta(18, std::nullopt));
}

// Bars run in five-minute slots from the earliest in-day bucket to the latest, and an empty slot
// keeps its place as nullopt. A repeated start takes the later bucket, and a start between slots
// is dropped. Starts below zero or at 1440 and beyond are ignored. The end label is the last
// slot's start plus five minutes, so a bucket at 1435 ends at 24:00.
TEST(DashboardPresentationTest, TimelineFollowsTheClockInFiveMinuteSlots) {
    const struct {
        const char* name;
        std::vector<Bucket5m> buckets;
        std::vector<std::optional<double>> bars;
        std::string start, end;
    } cases[] = {
        {"a gap stays in place",
         {bucket(540, 10.0), bucket(545, 11.0), bucket(555, 13.0)},
         {10.0, 11.0, std::nullopt, 13.0},
         "09:00",
         "09:20"},
        {"stored out of order",
         {bucket(555, 13.0), bucket(540, 10.0), bucket(545, 11.0)},
         {10.0, 11.0, std::nullopt, 13.0},
         "09:00",
         "09:20"},
        {"a later duplicate wins",
         {bucket(510, 10.0), bucket(525, 19.0), bucket(510, 12.0)},
         {12.0, std::nullopt, std::nullopt, 19.0},
         "08:30",
         "08:50"},
        {"an off-grid start lies between slots",
         {bucket(600, 10.0), bucket(603, 22.0), bucket(610, 14.0)},
         {10.0, std::nullopt, 14.0},
         "10:00",
         "10:15"},
        {"a bucket without load is an empty bar",
         {bucket(510, 9.0), bucket(515, std::nullopt)},
         {9.0, std::nullopt},
         "08:30",
         "08:40"},
        {"the last slot ends at midnight", {bucket(1435, 16.0)}, {16.0}, "23:55", "24:00"},
        {"starts outside the day are left out",
         {bucket(-2'000'000'000, 30.0), bucket(600, 10.0), bucket(2'000'000'000, 30.0), bucket(1440, 30.0),
          bucket(-5, 30.0)},
         {10.0},
         "10:00",
         "10:05"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto timeline = P::timeline(ledgerWith(c.buckets));
        ASSERT_TRUE(timeline);
        EXPECT_EQ(timeline->bars, c.bars);
        EXPECT_EQ(timeline->start, c.start);
        EXPECT_EQ(timeline->end, c.end);
    }
    // No buckets, or none inside the day, gives no timeline at all.
    EXPECT_FALSE(P::timeline(ledgerWith({})));
    EXPECT_FALSE(P::timeline(ledgerWith({bucket(-2'000'000'000, 10.0), bucket(2'000'000'000, 12.0)})));
}

TEST(DashboardPresentationTest, PeakLineTakesTheObjectFromTheUnroundedKilogramsAndA24HourTime) {
    const FixedOffsetCalendar utcPlusTwo(2 * 3600);
    // Both instants are local times on the UTC+2 calendar's day, so the expected clock texts equal
    // the hours and minutes given here.
    const Instant evening = addSeconds(utcPlusTwo.startOfDay({2026, 7, 14}), (21 * 60 + 5) * 60.0);
    const Instant morning = addSeconds(utcPlusTwo.startOfDay({2026, 7, 14}), (9 * 60 + 5) * 60.0);
    const struct {
        double kg;
        Instant at;
        P::PeakLine line;
    } cases[] = {
        {21.96, evening, {"22.0", ReferenceObject::waterCoolerJug, "21:05"}},
        {7.96, morning, {"8.0", ReferenceObject::bowlingBall, "09:05"}},
        {9.0, morning, {"9.0", ReferenceObject::watermelon, "09:05"}},
        {22.0, evening, {"22.0", ReferenceObject::sevenYearOld, "21:05"}},
    };
    for (const auto& c : cases) {
        FatigueState fatigue;
        fatigue.peak = PeakRecord{c.kg, c.at};
        EXPECT_EQ(P::peakLine(fatigue, utcPlusTwo), c.line) << c.kg;
    }
    // No recorded peak gives no line.
    EXPECT_FALSE(P::peakLine(FatigueState{}, utcPlusTwo));
}

// SystemCalendar follows the process time zone, which is set to UTC+05:30 for this test's scope,
// so the peak prints 5 h 30 min after its UTC time.
TEST(DashboardPresentationTest, PeakTimeFollowsTheSystemZone) {
    test::ScopedTimeZone india("<+0530>-5:30");
    FatigueState fatigue;
    fatigue.peak = PeakRecord{18.0, instantFromUnixSeconds(1'752'219'720)};  // 07:42 UTC
    const auto line = P::peakLine(fatigue, SystemCalendar::shared());
    ASSERT_TRUE(line);
    EXPECT_EQ(line->at, "13:12");
}

}  // namespace
}  // namespace ostrel
