/*
 * Checks the time accrual rules and how their totals reach the day ledger. accrueTime takes a
 * state, a run state, an optional frame and an elapsed time and returns a new state, so the tests
 * chain calls by reassigning the result. Good frames while monitoring or in low power add to
 * healthy time, monitored time and the current healthy stretch. Watch and heavy frames add
 * monitored time, and heavy time for heavy, but reset the stretch; unknown and absent frames add
 * nothing and also reset it. applyAccrual copies the totals into a ledger as truncated whole
 * seconds, and rolloverIfNeeded returns a zeroed fatigue state whenever the local calendar day
 * changes.
 */
#include "Domain/Accrual.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "PostureFixtures.hpp"

namespace ostrel {
namespace {

using test::knownFrame;
using test::t0;
using test::unknownFrame;
using test::utc;

// One input to accrueTime, where dtS is the elapsed time in seconds.
struct Step {
    RunState run;
    std::optional<PostureFrame> frame;
    double dtS;
};

// Applies the steps in order, feeding each result into the next call; the starting state lets a
// test carry on from an earlier sequence, as the low-power steps below do.
AccrualState accrueAll(const std::vector<Step>& steps, AccrualState state = AccrualState::zero()) {
    for (const Step& step : steps) state = accrueTime(state, step.run, step.frame, step.dtS);
    return state;
}

// Compares all five totals within 1e-9, because sums such as 0.5 + 0.5 + 0.3 are not exact in
// binary floating point.
void expectTotals(const AccrualState& s, double healthy, double heavy, double monitored, double current,
                  double longest) {
    EXPECT_NEAR(s.healthyS, healthy, 1e-9);
    EXPECT_NEAR(s.heavyS, heavy, 1e-9);
    EXPECT_NEAR(s.monitoredS, monitored, 1e-9);
    EXPECT_NEAR(s.currentHealthyRunS, current, 1e-9);
    EXPECT_NEAR(s.longestHealthyRunS, longest, 1e-9);
}

const PostureFrame good = knownFrame(10, Zone::good, t0);
const PostureFrame watch = knownFrame(14, Zone::watch, t0);
const PostureFrame heavy = knownFrame(22, Zone::heavy, t0);

TEST(AccrualTest, SequenceAcrossRunStatesKeepsHealthyHeavyAndMonitoredTime) {
    AccrualState s =
        accrueAll({{test::monitoring(), good, 0.5}, {test::monitoring(), good, 0.5}, {test::monitoring(), good, 0.3}});
    // 0.5 + 0.5 + 0.3 = 1.3 s, and one unbroken stretch is both the current and the longest run.
    expectTotals(s, 1.3, 0, 1.3, 1.3, 1.3);

    // The watch zone is monitored time that ends the healthy stretch.
    s = accrueTime(s, test::monitoring(), watch, 0.5);
    expectTotals(s, 1.3, 0, 1.8, 0, 1.3);

    s = accrueTime(s, test::monitoring(), heavy, 0.7);
    // Heavy time is also monitored time: 1.8 + 0.7 = 2.5.
    expectTotals(s, 1.3, 0.7, 2.5, 0, 1.3);

    // Low power counts exactly like monitoring.
    s = accrueAll({{test::lowPower(), good, 1.0}, {test::lowPower(), good, 0.6}}, s);
    // The new stretch of 1.0 + 0.6 = 1.6 s outlasts the earlier 1.3 s, so longest follows it;
    // healthy is 1.3 + 1.6 = 2.9 and monitored is 2.5 + 1.6 = 4.1.
    expectTotals(s, 2.9, 0.7, 4.1, 1.6, 1.6);

    // Unknown or absent frames while monitoring add nothing and break the stretch.
    AccrualState broken = accrueTime(s, test::monitoring(), unknownFrame(t0), 1.0);
    expectTotals(broken, 2.9, 0.7, 4.1, 0, 1.6);
    // Both checks start from s rather than from broken, so each case is tested on its own.
    broken = accrueTime(s, test::monitoring(), std::nullopt, 1.0);
    expectTotals(broken, 2.9, 0.7, 4.1, 0, 1.6);
}

// Each run state starts from one healthy second; a good frame leaves every total alone but still
// resets the current stretch to zero.
TEST(AccrualTest, KnownFramesOutsideMonitoringAddNothing) {
    AccrualState running = accrueTime(AccrualState::zero(), test::monitoring(), good, 1.0);
    const std::vector<RunState> others{
        test::awaySince(t0),
        RunState{RunState::Paused{PauseEnd{PauseEnd::UntilTomorrow{}}}},
        test::screenLocked(),
        test::uncalibrated(),
        test::clamshell(),
        RunState{RunState::ReliefSession{}},
        RunState{RunState::Unavailable{UnavailableReason{UnavailableReason::NoCamera{}}}},
    };
    for (const RunState& run : others) {
        // Traces the variant alternative index so a failure shows which run state it came from.
        SCOPED_TRACE(run.value.index());
        expectTotals(accrueTime(running, run, good, 1.0), 1, 0, 1, 0, 1);
    }
}

// applyAccrual truncates toward zero: 59.9 becomes 59, 0.99 becomes 0 and 120.5 becomes 120. The
// current stretch of 12.0 has no ledger field, and the old 999 is overwritten rather than added
// to.
TEST(AccrualTest, LedgerTakesWholeSecondsOfTheTotals) {
    DayLedger ledger = DayLedger::fresh("DEV", {2025, 3, 7}, FatigueState::zero({2025, 3, 7}));
    ledger.rev = 4;
    ledger.unloads = 2;
    ledger.healthySeconds = 999;
    ledger.buckets.push_back(Bucket5m{545, 10.0, 10.0, BucketState::good, 3});

    AccrualState totals{59.9, 0.99, 120.5, 12.0, 30.0};
    DayLedger written = applyAccrual(totals, ledger);
    EXPECT_EQ(written.healthySeconds, 59);
    EXPECT_EQ(written.heavySeconds, 0);
    EXPECT_EQ(written.monitoredSeconds, 120);
    EXPECT_EQ(written.longestHealthySeconds, 30);

    // Every other field is kept.
    DayLedger expected = ledger;
    expected.healthySeconds = 59;
    expected.heavySeconds = 0;
    expected.monitoredSeconds = 120;
    expected.longestHealthySeconds = 30;
    // Whole-struct equality confirms that rev, unloads and the bucket come through unchanged.
    EXPECT_EQ(written, expected);
}

TEST(AccrualTest, StepsOfAProcessingRunLandInTheLedgerAsWholeSeconds) {
    // Step lengths that add up exactly: 40 good steps of 0.25 s (10 s), 9 heavy steps of 0.875 s
    // (7.875 s), then 6 good steps of 0.375 s in low power (2.25 s).
    std::vector<Step> steps;
    for (int i = 0; i < 40; ++i) steps.push_back({test::monitoring(), good, 0.25});
    for (int i = 0; i < 9; ++i) steps.push_back({test::monitoring(), heavy, 0.875});
    // The heavy steps reset the stretch, so these 2.25 s form a second, shorter run; every step
    // length is an exact binary fraction, so truncation sees exact sums.
    for (int i = 0; i < 6; ++i) steps.push_back({test::lowPower(), good, 0.375});
    DayLedger ledger = applyAccrual(accrueAll(steps), DayLedger::fresh("DEV", {2025, 3, 7}, {}));
    EXPECT_EQ(ledger.healthySeconds, 12);         // 12.25 s
    EXPECT_EQ(ledger.heavySeconds, 7);            // 7.875 s, truncated
    EXPECT_EQ(ledger.monitoredSeconds, 20);       // 20.125 s
    EXPECT_EQ(ledger.longestHealthySeconds, 10);  // the first stretch
}

// At an offset of −5 h, local midnight falls at 05:00 UTC; the populated fields show that a
// same-day call returns the state untouched.
TEST(AccrualTest, RolloverHappensAtLocalMidnightOfTheCalendar) {
    FixedOffsetCalendar newYork(-5 * 3600);
    FatigueState state = FatigueState::zero({2025, 3, 7});
    state.fatigue = 42;
    state.fatigueRawKgMin = 300;
    state.dailyLoadRatio = 300 / 1730.0;
    state.peak = PeakRecord{22, utc(2025, 3, 7, 15, 0)};
    state.restStreakStart = utc(2025, 3, 8, 4, 50);

    // 23:59:59 local on the 7th is already the 8th in UTC: still the same day.
    EXPECT_EQ(rolloverIfNeeded(state, utc(2025, 3, 8, 4, 59, 59), newYork), state);

    // 00:00:00 local on the 8th: a zeroed state for the new day.
    FatigueState next = rolloverIfNeeded(state, utc(2025, 3, 8, 5, 0, 0), newYork);
    // Rollover keeps none of fatigue, raw load, ratio, peak or rest streak.
    EXPECT_EQ(next, FatigueState::zero({2025, 3, 8}));
}

// At +9 h, 14:59:59 UTC is 23:59:59 local on the day before the state's day, so a change of day in
// either direction resets.
TEST(AccrualTest, ClockSetBackToThePreviousDayAlsoStartsFresh) {
    FixedOffsetCalendar tokyo(9 * 3600);
    FatigueState state = FatigueState::zero({2025, 3, 8});
    state.fatigue = 10;
    FatigueState next = rolloverIfNeeded(state, utc(2025, 3, 7, 14, 59, 59), tokyo);  // 23:59:59 on the 7th
    EXPECT_EQ(next, FatigueState::zero({2025, 3, 7}));
}

}  // namespace
}  // namespace ostrel
