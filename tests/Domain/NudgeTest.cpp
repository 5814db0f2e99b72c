/*
 * Checks the nudge ledger rules: exact raw names of the nudge enums, the daily reset of a ledger,
 * and recordNudgeOutcome. recordNudgeOutcome takes a ledger, an outcome, an optional frame seen at
 * answer time and the answer instant, and returns the updated ledger plus optional metrics. Most
 * tests start from ledgerWithActiveNudge and compare the whole resulting ledger by value, so any
 * stray field change fails them.
 */
#include "Domain/Nudge.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "PostureFixtures.hpp"

namespace ostrel {
namespace {

using test::idNumber;
using test::knownFrame;
using test::unknownFrame;
using test::utc;

// Serves both as the nudge's show time and as the base that answer instants are offset from with
// addSeconds.
const Instant shownAt = utc(2025, 3, 7, 10, 0);

// A ledger with one nudge shown at `shownAt` for a load of 22 kg.
NudgeLedger ledgerWithActiveNudge() {
    NudgeLedger ledger = NudgeLedger::fresh({2025, 3, 7});
    NudgeInstance nudge;
    nudge.id = idNumber(7);
    nudge.kind = NudgeKind{NudgeKind::LoadLead{22, ReferenceObject::sevenYearOld}};
    nudge.shownAt = shownAt;
    // kgAtShow is the baseline that the unload tests subtract the answer-time load from to get
    // droppedKg.
    nudge.kgAtShow = 22;
    nudge.fatigueAtShow = 30;
    nudge.thresholdKg = 20;
    ledger.active = nudge;
    ledger.shownToday = 3;
    ledger.lastShownAt = shownAt;
    ledger.optInAt = utc(2025, 3, 1, 8, 0);
    // A non-idle gate, so the outcome tests can see every answer return it to idle.
    ledger.gateState = ReminderGateState::alert;
    return ledger;
}

// Raw names must match exactly: a different case ("L3") or spelling ("not_now") yields nullopt
// rather than a close match.
TEST(NudgeTest, LevelsAndOutcomesReadOnlyTheirExactRawNames) {
    EXPECT_EQ(fromRaw<NudgeLevel>("l3"), NudgeLevel::l3);
    EXPECT_EQ(fromRaw<NudgeLevel>("L3"), std::nullopt);
    EXPECT_EQ(rawValue(NudgeOutcome::notNow), "notNow");
    EXPECT_EQ(fromRaw<NudgeOutcome>("not_now"), std::nullopt);
    EXPECT_EQ(rawValue(ReminderGateState::suppressedContextMismatch), "suppressedContextMismatch");
    EXPECT_EQ(fromRaw<SuppressionReason>("meetingMode"), SuppressionReason::meetingMode);
}

// forNewDay is expected to equal a fresh ledger for the new date, except that optInAt survives.
// The streak, false-alarm count, boost, active nudge and lastShownAt are all dropped, and the gate
// goes back to idle.
TEST(NudgeTest, NewDayKeepsOnlyTheOptInTime) {
    NudgeLedger old = ledgerWithActiveNudge();
    old.ignoredStreak = 2;
    old.falseAlarmsToday = 1;
    old.sensitivityBoostPct = 10;
    NudgeLedger next = old.forNewDay({2025, 3, 8});
    NudgeLedger expected = NudgeLedger::fresh({2025, 3, 8});
    expected.optInAt = old.optInAt;
    EXPECT_EQ(next, expected);
    EXPECT_FALSE(next.active);
    EXPECT_FALSE(next.lastShownAt);
    EXPECT_EQ(next.gateState, ReminderGateState::idle);
}

// With no active nudge there is nothing to answer. Even a false alarm leaves the ledger, including
// a non-idle gate, unchanged and yields no metrics.
TEST(NudgeTest, AnswerWithoutActiveNudgeChangesNothing) {
    NudgeLedger ledger = NudgeLedger::fresh({2025, 3, 7});
    ledger.gateState = ReminderGateState::suppressedCooldown;
    RecordedOutcome recorded = recordNudgeOutcome(ledger, NudgeOutcome::falseAlarm, std::nullopt, shownAt);
    EXPECT_EQ(recorded.ledger, ledger);
    EXPECT_FALSE(recorded.metrics);
}

TEST(NudgeTest, UnloadIsMeasuredInWholeSecondsAndKilograms) {
    // 12.7 s after showing yields secondsToAction 12, so fractions are truncated, not rounded. The
    // drop is 22 kg at show minus 11 kg now, which gives 11.
    Instant answer = addSeconds(shownAt, 12.7);
    RecordedOutcome recorded =
        recordNudgeOutcome(ledgerWithActiveNudge(), NudgeOutcome::unloaded, knownFrame(11, Zone::good, answer), answer);
    ASSERT_TRUE(recorded.metrics);
    EXPECT_EQ(recorded.metrics->nudgeID, idNumber(7));
    EXPECT_EQ(recorded.metrics->secondsToAction, 12);
    EXPECT_EQ(recorded.metrics->kgAtAction, 11.0);
    EXPECT_EQ(recorded.metrics->droppedKg, 11.0);
}

TEST(NudgeTest, UnloadAfterTheLoadRoseCarriesANegativeDrop) {
    RecordedOutcome recorded = recordNudgeOutcome(ledgerWithActiveNudge(), NudgeOutcome::unloaded,
                                                  knownFrame(24.5, Zone::heavy, shownAt), addSeconds(shownAt, 3));
    // The load rose from 22 to 24.5 kg, so the drop is 22 − 24.5 = −2.5; it is not clamped at
    // zero.
    EXPECT_EQ(recorded.metrics->droppedKg, -2.5);
}

// An unknown frame gives neither kgAtAction nor droppedKg. A known frame with any outcome other
// than unloaded records the load but still no drop.
TEST(NudgeTest, LoadAtTheAnswerNeedsAKnownFrameAndADropNeedsAnUnload) {
    RecordedOutcome unknown = recordNudgeOutcome(ledgerWithActiveNudge(), NudgeOutcome::unloaded, unknownFrame(shownAt),
                                                 addSeconds(shownAt, 5));
    EXPECT_FALSE(unknown.metrics->kgAtAction);
    EXPECT_FALSE(unknown.metrics->droppedKg);

    RecordedOutcome notNow = recordNudgeOutcome(ledgerWithActiveNudge(), NudgeOutcome::notNow,
                                                knownFrame(18, Zone::watch, shownAt), addSeconds(shownAt, 5));
    EXPECT_EQ(notNow.metrics->kgAtAction, 18.0);
    EXPECT_FALSE(notNow.metrics->droppedKg);
}

// Each row gives the counters expected after answering, starting from streak 2, one false alarm
// and boost 5. Only ignored grows the streak (2→3), while the other four outcomes reset it to 0.
// Only falseAlarm bumps the false-alarm count (1→2) and the boost (5→10).
TEST(NudgeTest, EachOutcomeBooksItsCounters) {
    struct Case {
        NudgeOutcome outcome;
        int ignoredStreak;
        int falseAlarmsToday;
        double boostPct;
    };
    // Before the answer: ignored streak 2, one false alarm, boost 5.
    const std::vector<Case> cases{
        {NudgeOutcome::unloaded, 0, 1, 5}, {NudgeOutcome::notNow, 0, 1, 5},  {NudgeOutcome::falseAlarm, 0, 2, 10},
        {NudgeOutcome::closed, 0, 1, 5},   {NudgeOutcome::ignored, 3, 1, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(rawValue(c.outcome));
        NudgeLedger ledger = ledgerWithActiveNudge();
        ledger.ignoredStreak = 2;
        ledger.falseAlarmsToday = 1;
        ledger.sensitivityBoostPct = 5;
        // Starting from a copy keeps every field the outcome must not touch under comparison.
        NudgeLedger expected = ledger;
        expected.active.reset();
        expected.gateState = ReminderGateState::idle;
        expected.ignoredStreak = c.ignoredStreak;
        expected.falseAlarmsToday = c.falseAlarmsToday;
        expected.sensitivityBoostPct = c.boostPct;
        // No frame is passed, since the ledger counters do not depend on the load at the answer.
        EXPECT_EQ(recordNudgeOutcome(ledger, c.outcome, std::nullopt, addSeconds(shownAt, 8)).ledger, expected);
    }
}

// About 3.16e9 seconds exceeds the int maximum of 2147483647, so the value is expected to saturate
// there rather than wrap.
TEST(NudgeTest, SecondsToActionBeyondTheIntegerRangeAreClamped) {
    // About 100 years: more seconds than an Int of the metrics holds.
    Instant answer = addSeconds(shownAt, 100 * 365.25 * 86400);
    RecordedOutcome recorded = recordNudgeOutcome(ledgerWithActiveNudge(), NudgeOutcome::closed, std::nullopt, answer);
    EXPECT_EQ(recorded.metrics->secondsToAction, std::numeric_limits<int>::max());
}

// With the boost already at 10, a false alarm leaves 10, where adding would give 20. Together with
// the table's 5→10 case, this pins the result to 10 either way.
TEST(NudgeTest, FalseAlarmSetsTheBoostRatherThanAddingToIt) {
    NudgeLedger ledger = ledgerWithActiveNudge();
    ledger.sensitivityBoostPct = 10;
    EXPECT_EQ(recordNudgeOutcome(ledger, NudgeOutcome::falseAlarm, std::nullopt, shownAt).ledger.sensitivityBoostPct,
              10);
}

}  // namespace
}  // namespace ostrel
