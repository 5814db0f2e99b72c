/*
 * Checks the values FixtureValues builds. These are the dashboard day's five-minute buckets, the
 * engine update for each state name, and the details of the popover presets. The expected numbers
 * come from formulas in the code's own comments, or from helpers such as kgForTilt and t0, not
 * from copied outputs.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "App/FixtureValues.hpp"
#include "Domain/LoadModel.hpp"

namespace ostrel::test {
namespace {

// A linear search on start minute that returns nullptr when no bucket starts there, so a gap shows
// as nullptr.
const Bucket5m* bucketAt(const std::vector<Bucket5m>& buckets, int startMinute) {
    const auto found = std::find_if(buckets.begin(), buckets.end(),
                                    [&](const Bucket5m& b) { return b.startMinuteOfDay == startMinute; });
    return found == buckets.end() ? nullptr : &*found;
}

TEST(FixtureValues, DashboardDayHas76BucketsWithAMiddayGap) {
    const EngineUpdate update = FixtureValues::dashboardFixture(FixedOffsetCalendar(0));
    const std::vector<Bucket5m>& buckets = update.todayLedger.buckets;
    // The slots run from minute 510 to 935 in 5-minute steps: (935 − 510) / 5 + 1 = 86. The 10
    // missing midday slots, 730 to 775, leave 76.
    EXPECT_EQ(buckets.size(), 76u);
    EXPECT_EQ(buckets.front().startMinuteOfDay, 510);
    EXPECT_EQ(buckets.back().startMinuteOfDay, 935);
    for (int minute = 730; minute <= 775; minute += 5) EXPECT_EQ(bucketAt(buckets, minute), nullptr) << minute;

    // k 43 (before the step up): 43 mod 24 = 19 -> 19/24*7+9; k 61 (after it): 13/24*7+9+5.5.
    const Bucket5m* late = bucketAt(buckets, 725);
    // Bucket index k = (815 − 510) / 5 = 61, and for the late bucket (725 − 510) / 5 = 43, which
    // matches the k values in the comment above.
    const Bucket5m* stepped = bucketAt(buckets, 815);
    ASSERT_TRUE(late && stepped);
    EXPECT_NEAR(*late->avgKg, 14.54, 0.005);
    // The maximum is the average plus 1.2 kg.
    EXPECT_NEAR(*late->maxKg, 14.54 + 1.2, 0.005);
    EXPECT_EQ(late->dominantState, BucketState::watch);
    EXPECT_NEAR(*stepped->avgKg, 18.29, 0.005);
    EXPECT_EQ(stepped->dominantState, BucketState::watch);
    EXPECT_EQ(stepped->samples, 300);
    // avgKg is dereferenced for every bucket, so every bucket must hold an average, and none may
    // go above 24 kg.
    for (const Bucket5m& bucket : buckets) EXPECT_LE(*bucket.avgKg, 24.0);
}

TEST(FixtureValues, StateFixturesByName) {
    const Instant now = instantFromUnixSeconds(1'800'000'000);
    const struct {
        const char* name;
        RunState state;
    } cases[] = {
        {"state-away", {RunState::Away{FixtureValues::t0()}}},
        {"state-unavailable", {RunState::Unavailable{{UnavailableReason::CameraInUse{std::nullopt}}}}},
        {"state-clamshell", {RunState::Clamshell{}}},
        {"state-lowpower", {RunState::LowPower{}}},
        {"state-uncalibrated", {RunState::Uncalibrated{}}},
        {"state-anything", {RunState::Uncalibrated{}}},
    };
    for (const auto& c : cases) {
        const EngineUpdate update = FixtureValues::stateFixture(c.name, now);
        EXPECT_EQ(update.runState, c.state) << c.name;
        EXPECT_FALSE(update.frame.has_value()) << c.name;
        // Every state fixture has no frame and shares the menu bar's ledger.
        EXPECT_EQ(update.todayLedger, FixtureValues::menuBarLedger()) << c.name;
        // Only the low-power state waits for its next burst, 42 s after the fixture was built.
        if (c.state.is<RunState::LowPower>())
            EXPECT_EQ(update.nextBurstAt, addSeconds(now, 42)) << c.name;
        else
            EXPECT_FALSE(update.nextBurstAt.has_value()) << c.name;
    }
}

TEST(FixtureValues, PopoverUpdates) {
    const EngineUpdate menuBar = FixtureValues::menubarWatchFixture();
    ASSERT_TRUE(menuBar.frame && menuBar.frame->known());
    // Compared with kgForTilt(23.0) rather than a literal, so the check follows the load model.
    EXPECT_DOUBLE_EQ(menuBar.frame->known()->loadKg, kgForTilt(23.0));
    EXPECT_DOUBLE_EQ(menuBar.fatigue.fatigueRawKgMin, 298.0);
    EXPECT_EQ(menuBar.todayLedger.monitoredSeconds, 18000);
    EXPECT_EQ(menuBar.nudgeLedger.shownToday, 2);

    const EngineUpdate heavy = FixtureValues::presetFixture(FixtureValues::Preset::heavy);
    EXPECT_EQ(heavy.frame->known()->zone, Zone::heavy);
    EXPECT_EQ(heavy.fatigue.peak, (PeakRecord{24.6, FixtureValues::t0()}));
    EXPECT_EQ(heavy.fatigue.day, FixtureValues::fixtureDay);

    const EngineUpdate unknown = FixtureValues::popoverUnknownFixture();
    ASSERT_TRUE(unknown.frame && unknown.frame->unknown());
    EXPECT_EQ(unknown.frame->unknown()->reason, UnknownReason::lowConfidence);
    EXPECT_DOUBLE_EQ(unknown.frame->unknown()->confidence, 0.2);

    EXPECT_EQ(FixtureValues::pausedFixture().runState,
              (RunState{RunState::Paused{{PauseEnd::At{addSeconds(FixtureValues::t0(), 3600)}}}}));
    EXPECT_EQ(FixtureValues::autoBaselineFixture().baselineSource, BaselineSource::auto_);
    EXPECT_EQ(FixtureValues::collectingFixture().autoProgress, (AutoBaselineProgress{12, 30, 8.0, 20.0}));
    EXPECT_EQ(FixtureValues::dashboardYesterday().date, FixtureValues::dayBefore);
}

}  // namespace
}  // namespace ostrel::test
