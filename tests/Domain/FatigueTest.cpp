/*
 * Checks the fatigue model. tickFatigue advances a FatigueState by one processing step from the
 * run state and an optional posture frame; settleRest applies a whole rest interval in one call.
 * Load above the upright 5.4 kg adds to a raw kilogram-minute total, a 0 to 100 index and a daily
 * ratio, and may set the peak. Rest while away or with the screen locked lowers only the index,
 * and only after a 180-second wait; the cases below that list other run states and frames end the
 * rest streak without other change. The helpers build states for one fixed day and tick them under
 * the default tuning.
 */
#include "Domain/Fatigue.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "PostureFixtures.hpp"

namespace ostrel {
namespace {

using test::at;
using test::defaultTuning;
using test::knownFrame;
using test::unknownFrame;
using test::utc;

const DayKey today{2025, 3, 7};

FatigueState withFatigue(double fatigue) {
    FatigueState state = FatigueState::zero(today);
    state.fatigue = fatigue;
    return state;
}

// Builds a known frame whose zone matches the load, so callers pass only kg; the run state
// defaults to monitoring.
FatigueState tickKnown(const FatigueState& state, double kg, Instant now, double dtS = 1,
                       const RunState& run = test::monitoring()) {
    return tickFatigue(state, run, knownFrame(kg, zoneForKg(kg), now), dtS, now, defaultTuning);
}

// One processing step of dt 1 s for every second after `since` up to `since + seconds`.
FatigueState tickRestEverySecond(FatigueState state, const RunState& run, Instant since, int seconds,
                                 const Tuning& tuning) {
    // The count starts at s = 1, so the first tick lands one second after since. Each tick passes
    // no frame, which is how an absence reaches tickFatigue here.
    for (int s = 1; s <= seconds; ++s) {
        Instant now = addSeconds(since, s);
        state = tickFatigue(state, run, std::nullopt, 1, now, tuning);
    }
    return state;
}

// 5.4 kg is the upright load, so there is no excess: the index, raw total and ratio stay put. The
// peak still records the load, and the known frame ends the rest streak.
TEST(FatigueTest, LoadAtTheFloorSetsOnlyThePeakAndEndsTheRest) {
    FatigueState state = withFatigue(10);
    state.restStreakStart = at(9, 0);
    FatigueState next = tickKnown(state, 5.4, at(10, 0));
    EXPECT_EQ(next.fatigue, 10);
    EXPECT_EQ(next.fatigueRawKgMin, 0);
    EXPECT_EQ(next.dailyLoadRatio, 0);
    EXPECT_EQ(next.peak, (PeakRecord{5.4, at(10, 0)}));
    EXPECT_FALSE(next.restStreakStart);
    EXPECT_EQ(next.day, today);
}

// One second at 27 kg is (27 - 5.4) / 60 = 0.36 kg-min of excess. The index rises by 0.36 / 1080 *
// 100, about 0.0333, and the ratio by 0.36 / 1730.
TEST(FatigueTest, HeavyLoadRaisesIndexRawTotalAndRatio) {
    FatigueState next = tickKnown(FatigueState::zero(today), 27, at(10, 0));
    const double excessKgMin = (27 - 5.4) / 60;  // 0.36 kg-min in one second
    EXPECT_NEAR(next.fatigueRawKgMin, 0.36, 1e-12);
    EXPECT_NEAR(next.fatigue, excessKgMin / 1080 * 100, 1e-12);
    EXPECT_NEAR(next.dailyLoadRatio, 0.36 / 1730, 1e-12);
}

// 12 kg is 6.6 kg above the floor, or 0.11 kg-min per second, which makes 396 kg-min over 3600 s.
// That gives an index of 396 / 1080 * 100, about 36.67, and a ratio of 396 / 1730, about 0.2289.
TEST(FatigueTest, AnHourAtTwelveKilogramsUsesAboutAThirdOfTheIndex) {
    FatigueState state = FatigueState::zero(today);
    for (int s = 1; s <= 3600; ++s) state = tickKnown(state, 12, addSeconds(at(9, 0), s));
    EXPECT_NEAR(state.fatigueRawKgMin, 396, 1e-6);
    EXPECT_NEAR(state.fatigue, 36.6667, 1e-4);
    EXPECT_NEAR(state.dailyLoadRatio, 0.2289, 1e-4);
}

// The index is capped at 100 while the raw total keeps growing, so the day's load is still counted
// once the index is full.
TEST(FatigueTest, IndexStopsAtHundredWhileTheRawTotalGrows) {
    FatigueState state = withFatigue(99.99);
    state = tickKnown(state, 27, at(10, 0));
    EXPECT_EQ(state.fatigue, 100);
    double raw = state.fatigueRawKgMin;
    state = tickKnown(state, 27, at(10, 0, 1));
    EXPECT_EQ(state.fatigue, 100);
    EXPECT_GT(state.fatigueRawKgMin, raw);
}

// The peak changes only on a strictly heavier load, so the second 20 kg reading at 10:02 leaves
// the 10:00 time in place.
TEST(FatigueTest, PeakKeepsTheHeaviestAndTheEarlierOfEqualLoads) {
    FatigueState state = tickKnown(FatigueState::zero(today), 20, at(10, 0));
    state = tickKnown(state, 15, at(10, 1));
    state = tickKnown(state, 20, at(10, 2));
    EXPECT_EQ(state.peak, (PeakRecord{20, at(10, 0)}));
    state = tickKnown(state, 20.5, at(10, 3));
    EXPECT_EQ(state.peak, (PeakRecord{20.5, at(10, 3)}));
}

// A tick in low power must equal the same tick while monitoring, field for field.
TEST(FatigueTest, LowPowerCountsLoadLikeMonitoring) {
    FatigueState state = withFatigue(5);
    EXPECT_EQ(tickKnown(state, 18, at(10, 0), 1, test::lowPower()), tickKnown(state, 18, at(10, 0)));
}

// With away since 10:00, the rest streak starts at the away time rather than the tick time. At
// 10:02:59.9 only 179.9 s have passed and nothing falls. The tick that reaches 180 s is the first
// to lower the index, by 0.4 / 60 for its one-second step.
TEST(FatigueTest, AwayRestFallsFromTheHundredEightiethSecond) {
    FatigueState state = withFatigue(50);
    RunState away = test::awaySince(at(10, 0));

    state = tickFatigue(state, away, std::nullopt, 1, at(10, 1), defaultTuning);
    EXPECT_EQ(state.restStreakStart, at(10, 0));
    EXPECT_EQ(state.fatigue, 50);

    state = tickFatigue(state, away, std::nullopt, 1, at(10, 2, 59.9), defaultTuning);
    EXPECT_EQ(state.fatigue, 50);

    state = tickFatigue(state, away, std::nullopt, 1, at(10, 3), defaultTuning);
    EXPECT_NEAR(state.fatigue, 50 - 0.4 / 60, 1e-12);
    EXPECT_EQ(state.restStreakStart, at(10, 0));
}

// A locked screen starts the rest at the tick time. A later away state whose start comes after the
// existing streak keeps the earlier start, so the 180 s wait counts from the lock and the index
// has fallen by 12:03.
TEST(FatigueTest, ScreenLockRestStartsNowAndCarriesIntoAway) {
    FatigueState state = withFatigue(50);
    state = tickFatigue(state, test::screenLocked(), std::nullopt, 1, at(12, 0), defaultTuning);
    EXPECT_EQ(state.restStreakStart, at(12, 0));
    state = tickFatigue(state, test::screenLocked(), std::nullopt, 1, at(12, 2, 59), defaultTuning);
    EXPECT_EQ(state.fatigue, 50);
    // Away since later than the lock: the rest that began at the lock goes on.
    state = tickFatigue(state, test::awaySince(at(12, 2)), std::nullopt, 1, at(12, 3), defaultTuning);
    EXPECT_EQ(state.restStreakStart, at(12, 0));
    EXPECT_LT(state.fatigue, 50);
}

// The streak began an hour earlier, so the wait is already over and the first tick takes 0.4 / 60,
// about 0.0067. From 0.005 that step would go negative, so the index stops at 0.
TEST(FatigueTest, RestFallsNoLowerThanZero) {
    FatigueState state = withFatigue(0.1);
    state.restStreakStart = at(9, 0);
    state = tickFatigue(state, test::screenLocked(), std::nullopt, 1, at(10, 0), defaultTuning);
    EXPECT_NEAR(state.fatigue, 0.1 - 0.4 / 60, 1e-12);
    state.fatigue = 0.005;
    state = tickFatigue(state, test::screenLocked(), std::nullopt, 1, at(10, 0, 1), defaultTuning);
    EXPECT_EQ(state.fatigue, 0);
}

// One 60-second tick at 22 kg sets the peak and the raw total; 600 s of away rest afterwards may
// lower only the index.
TEST(FatigueTest, RestNeverTouchesPeakRawTotalOrRatio) {
    FatigueState state = tickKnown(FatigueState::zero(today), 22, at(9, 0), 60);
    FatigueState rested = tickRestEverySecond(state, test::awaySince(at(9, 0)), at(9, 0), 600, defaultTuning);
    EXPECT_EQ(rested.peak, state.peak);
    EXPECT_EQ(rested.fatigueRawKgMin, state.fatigueRawKgMin);
    EXPECT_EQ(rested.dailyLoadRatio, state.dailyLoadRatio);
    EXPECT_LT(rested.fatigue, state.fatigue);
}

// Each case clears the streak and leaves everything else unchanged, even the uncalibrated 25 kg
// heavy frame, which adds no load. The trace prints the variant index because RunState has no
// printable name.
TEST(FatigueTest, InterruptionsEndTheRestAndNothingElse) {
    FatigueState resting = withFatigue(30);
    resting.restStreakStart = at(10, 0);
    resting.peak = PeakRecord{20, at(9, 0)};
    FatigueState expected = resting;
    expected.restStreakStart.reset();

    const std::vector<std::pair<RunState, std::optional<PostureFrame>>> cases{
        {RunState{RunState::Paused{PauseEnd{PauseEnd::UntilTomorrow{}}}}, std::nullopt},
        {test::uncalibrated(), knownFrame(25, Zone::heavy, at(10, 5))},
        {test::clamshell(), std::nullopt},
        {RunState{RunState::ReliefSession{}}, std::nullopt},
        {test::monitoring(), std::nullopt},
        {test::monitoring(), unknownFrame(at(10, 5))},
        {test::lowPower(), unknownFrame(at(10, 5))},
    };
    for (const auto& [run, frame] : cases) {
        SCOPED_TRACE(run.value.index());
        EXPECT_EQ(tickFatigue(resting, run, frame, 1, at(10, 5), defaultTuning), expected);
    }
}

// The pause clears the streak, so the next absence starts a new one at 10:07. At 10:09 only 120 s
// have passed, so the index holds.
TEST(FatigueTest, PauseBetweenAbsencesStartsANewThreeMinuteWait) {
    FatigueState state = withFatigue(40);
    state = tickFatigue(state, test::awaySince(at(10, 0)), std::nullopt, 1, at(10, 5), defaultTuning);
    EXPECT_LT(state.fatigue, 40);
    state = tickFatigue(state, RunState{RunState::Paused{PauseEnd{PauseEnd::UntilTomorrow{}}}}, std::nullopt, 1,
                        at(10, 6), defaultTuning);
    double before = state.fatigue;
    state = tickFatigue(state, test::awaySince(at(10, 7)), std::nullopt, 1, at(10, 9), defaultTuning);
    EXPECT_EQ(state.restStreakStart, at(10, 7));
    EXPECT_EQ(state.fatigue, before);
}

// The fall is 0.4 per minute over the seconds past 180. 600 s gives 420 / 60 * 0.4 = 2.8, and 3780
// s gives 3600 s or 24. The index is compared within a tolerance and then copied over, so
// EXPECT_EQ checks every other field exactly, with only the streak cleared.
TEST(FatigueTest, SettledRestFallsPastTheFirstHundredEightySeconds) {
    struct Case {
        double restedS;
        double expectedFall;
    };
    const std::vector<Case> cases{
        {0, 0}, {179, 0}, {180, 0}, {181, 0.4 / 60}, {600, 0.4 * 420 / 60}, {3780, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.restedS);
        FatigueState state = withFatigue(50);
        state.restStreakStart = at(10, 0);
        state.fatigueRawKgMin = 200;
        state.dailyLoadRatio = 200 / 1730.0;
        state.peak = PeakRecord{21, at(9, 0)};
        FatigueState settled = settleRest(state, at(10, 0), addSeconds(at(10, 0), c.restedS), defaultTuning);
        FatigueState expected = state;
        expected.fatigue = 50 - c.expectedFall;
        expected.restStreakStart.reset();
        EXPECT_NEAR(settled.fatigue, expected.fatigue, 1e-9);
        settled.fatigue = expected.fatigue;
        EXPECT_EQ(settled, expected);
    }
}

// Four hours of rest from 1.0 floors at 0. A rest start later than its end lowers nothing and only
// clears the streak.
TEST(FatigueTest, SettledRestFloorsAtZeroAndIgnoresARestStartAfterItsEnd) {
    EXPECT_EQ(settleRest(withFatigue(1), at(8, 0), at(12, 0), defaultTuning).fatigue, 0);

    FatigueState state = withFatigue(30);
    state.restStreakStart = at(10, 0);
    FatigueState settled = settleRest(state, at(11, 0), at(10, 0), defaultTuning);
    FatigueState expected = state;
    expected.restStreakStart.reset();
    EXPECT_EQ(settled, expected);
}

// Stepping each second and settling once may differ by at most one tick's recovery, recoveryPerMin
// / 60. The cases fall short of the wait, pass it just barely, and use faster and slower rates.
// settleRest also always clears the streak.
TEST(FatigueTest, SettledRestAgreesWithTickingEverySecondWithinOneTick) {
    struct Case {
        double recoveryPerMin;
        int seconds;
    };
    const std::vector<Case> cases{{0.4, 120}, {0.4, 181}, {0.4, 900}, {3.0, 600}, {0.2, 7200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.recoveryPerMin << " per min over " << c.seconds << " s");
        Tuning tuning = defaultTuning;
        tuning.recoveryPerMin = c.recoveryPerMin;
        Instant start = at(10, 0);
        FatigueState state = withFatigue(60);
        FatigueState ticked = tickRestEverySecond(state, test::awaySince(start), start, c.seconds, tuning);
        FatigueState settled = settleRest(state, start, addSeconds(start, c.seconds), tuning);
        EXPECT_NEAR(settled.fatigue, ticked.fatigue, c.recoveryPerMin / 60 + 1e-9);
        EXPECT_FALSE(settled.restStreakStart);
    }
}

}  // namespace
}  // namespace ostrel
