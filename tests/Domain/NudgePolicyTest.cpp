/*
 * Checks the nudge policy. nextHeavyDwell turns per-frame loads into a confirmed heavy state with
 * separate enter and exit delays. evaluateNudge passes a NudgeContext through a fixed order of
 * gates and either suppresses with one reason or fires an L2 or L3 nudge, returning the updated
 * ledger. recordNudgeOutcome applies the user's answer back to that ledger, and isQuietNow tests a
 * minute of the day against a quiet window. passingContext opens every gate so each test can close
 * just the one it studies, and the sequence tests carry each returned ledger into the next
 * evaluation.
 */
#include "Domain/NudgePolicy.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "PostureFixtures.hpp"

namespace ostrel {
namespace {

using test::defaultTuning;
using test::idNumber;
using test::knownFrame;
using test::t0;
using test::unknownFrame;

// An instant the given number of seconds after the fixed test start t0.
Instant after(double seconds) {
    return addSeconds(t0, seconds);
}

// Identifiers 1, 2, 3, ... in order.
struct IdSequence {
    int next = 1;
    // The lambda captures this, so the IdSequence must outlive its generators. Each call advances
    // the shared counter, so ids keep rising across evaluations.
    NudgeIdGenerator generator() {
        return [this] { return idNumber(next++); };
    }
};

// A context in which every gate passes: nudges on and taught, opted in three days ago with an explicit
// baseline, heavy posture at 22 kg with confidence 0.9, monitoring.
NudgeContext passingContext(Instant now) {
    // Three days back is outside the 48-hour strict window, and 0.9 clears both the 0.75 and 0.80
    // confidence bars, so neither strict mode nor the confidence gate interferes.
    NudgeContext c;
    c.settings.enabled = true;
    c.settings.cooldownMinutes = 5;
    c.settings.teachingShown = true;
    c.ledger = NudgeLedger::fresh({2025, 3, 7});
    c.ledger.optInAt = addSeconds(now, -3 * 86400);
    c.dwell.isHeavy = true;
    c.frame = knownFrame(22, Zone::heavy, now, 0.9);
    c.fatigue = 30;
    c.run = test::monitoring();
    c.now = now;
    c.baselineSource = BaselineSource::explicit_;
    c.thresholdKg = 20;
    c.tuning = defaultTuning;
    return c;
}

// The expected decision for a suppression with exactly one reason, for comparing whole decisions.
NudgeDecision suppressed(SuppressionReason reason) {
    return NudgeDecision{NudgeDecision::None{{reason}}};
}

// Returns the kind of a fired nudge at either level, or null for a suppression, so tests can check
// that a nudge fired without caring about its level.
const NudgeKind* firedKind(const NudgeDecision& decision) {
    if (const auto* l2 = std::get_if<NudgeDecision::L2>(&decision.value)) return &l2->kind;
    if (const auto* l3 = std::get_if<NudgeDecision::L3>(&decision.value)) return &l3->kind;
    return nullptr;
}

// MARK: heavy-zone hysteresis

HeavyDwellState feed(HeavyDwellState state, double kg, double atS, double thresholdKg = 20,
                     const Tuning& tuning = defaultTuning) {
    // The frame's zone is derived from the load, and the threshold defaults to 20 kg.
    return nextHeavyDwell(state, knownFrame(kg, zoneForKg(kg), after(atS)), thresholdKg, after(atS), tuning);
}

// A load exactly at the threshold counts as heavy. The candidate time stays at the first heavy
// frame: at 19.9 s the state is still unconfirmed, and at 20 s it is confirmed and the candidate
// is cleared.
TEST(HeavyDwellTest, HeavyIsConfirmedAfterTheEnterTime) {
    HeavyDwellState s;
    for (double t : {0.0, 10.0, 19.9}) {
        s = feed(s, 20, t);
        EXPECT_EQ(s, (HeavyDwellState{false, t0, std::nullopt})) << t;
    }
    s = feed(s, 20, 20);
    EXPECT_EQ(s, (HeavyDwellState{true, std::nullopt, std::nullopt}));
}

// At 19.99 kg the frame is below the threshold, so the state resets fully. The new candidate from
// 16 s is confirmed at 36 s, a full 20 s later, and not at 35 s.
TEST(HeavyDwellTest, OneLighterFrameRestartsTheEnterCount) {
    HeavyDwellState s = feed(feed({}, 21, 0), 21, 10);
    s = feed(s, 19.99, 15);
    EXPECT_EQ(s, HeavyDwellState{});
    s = feed(feed(s, 21, 16), 21, 35);
    EXPECT_FALSE(s.isHeavy);
    EXPECT_EQ(s.enterCandidateSince, after(16));
    EXPECT_TRUE(feed(s, 21, 36).isHeavy);
}

// The exit level is 20 - 2 = 18 kg, and a load at that level counts toward leaving. The exit
// candidate starts at t0, holds at 9.9 s and releases at 10 s, back to the default state.
TEST(HeavyDwellTest, HeavyIsReleasedAfterTheExitTimeAtTheExitLevel) {
    HeavyDwellState s{true, std::nullopt, std::nullopt};
    s = feed(s, 18, 0);  // exactly threshold - heavyExitDeltaKg
    EXPECT_EQ(s, (HeavyDwellState{true, std::nullopt, t0}));
    s = feed(s, 18, 9.9);
    EXPECT_TRUE(s.isHeavy);
    s = feed(s, 17, 10);
    EXPECT_EQ(s, HeavyDwellState{});
}

// A frame at 18.01 kg is above the exit level, so it clears the exit candidate and the 10-second
// count starts again at 12 s.
TEST(HeavyDwellTest, OneFrameAboveTheExitLevelKeepsHeavy) {
    HeavyDwellState s = feed(feed({true, std::nullopt, std::nullopt}, 18, 0), 18, 5);
    s = feed(s, 18.01, 6);
    EXPECT_EQ(s, (HeavyDwellState{true, std::nullopt, std::nullopt}));
    s = feed(s, 18, 12);
    EXPECT_EQ(s.exitCandidateSince, after(12));
}

// An unknown frame clears both candidate times but leaves isHeavy as it was.
TEST(HeavyDwellTest, UnknownFrameKeepsTheStateAndBreaksCandidates) {
    HeavyDwellState entering{false, t0, std::nullopt};
    HeavyDwellState leaving{true, std::nullopt, t0};
    EXPECT_EQ(nextHeavyDwell(entering, unknownFrame(after(5)), 20, after(5), defaultTuning), HeavyDwellState{});
    EXPECT_EQ(nextHeavyDwell(leaving, unknownFrame(after(5)), 20, after(5), defaultTuning),
              (HeavyDwellState{true, std::nullopt, std::nullopt}));
}

TEST(HeavyDwellTest, ExitLevelNeverFallsBelowTheLightestLoad) {
    // A threshold of 8 kg with an exit delta of 4 kg asks for 4 kg, which no frame can carry (5.4 kg is
    // the upright load); the heavy state is left at 5.4 kg instead.
    Tuning tuning = defaultTuning;
    tuning.heavyExitDeltaKg = 4;
    HeavyDwellState s{true, std::nullopt, std::nullopt};
    // A frame at the lightest load counts as at the exit level, and after 10 s there the heavy
    // state is released.
    s = feed(s, LoadModel::minKg, 0, 8, tuning);
    EXPECT_EQ(s.exitCandidateSince, t0);
    s = feed(s, LoadModel::minKg, 10, 8, tuning);
    EXPECT_FALSE(s.isHeavy);
    // Above the floor the state stays heavy.
    EXPECT_TRUE(feed({true, std::nullopt, std::nullopt}, 5.5, 0, 8, tuning).isHeavy);
}

// MARK: gates

TEST(NudgePolicyTest, FirstClosedGateNamesTheOneReasonAndSetsOnlyTheGateState) {
    struct Case {
        const char* name;
        std::function<void(NudgeContext&)> change;
        SuppressionReason reason;
        ReminderGateState gateState;
    };
    // Pairs of closed gates show their order. The dwell state comes before the on switch,
    // confidence before the context mismatch, quiet hours before focus, and focus before the run
    // state. Low power and away both suppress as not monitoring.
    const std::vector<Case> cases{
        {"not heavy", [](NudgeContext& c) { c.dwell = {}; }, SuppressionReason::belowThreshold,
         ReminderGateState::idle},
        {"not heavy while off",
         [](NudgeContext& c) {
             c.dwell = {};
             c.settings.enabled = false;
         },
         SuppressionReason::belowThreshold, ReminderGateState::idle},
        {"entering",
         [](NudgeContext& c) {
             c.dwell = {false, c.now, std::nullopt};
         },
         SuppressionReason::insufficientSustain, ReminderGateState::candidate},
        {"entering while off",
         [](NudgeContext& c) {
             c.dwell = {false, c.now, std::nullopt};
             c.settings.enabled = false;
         },
         SuppressionReason::insufficientSustain, ReminderGateState::candidate},
        {"nudges off", [](NudgeContext& c) { c.settings.enabled = false; }, SuppressionReason::coldStart,
         ReminderGateState::suppressedCold},
        {"unknown frame", [](NudgeContext& c) { c.frame = unknownFrame(c.now); }, SuppressionReason::lowConfidence,
         ReminderGateState::candidate},
        {"confidence 0.74", [](NudgeContext& c) { c.frame = knownFrame(22, Zone::heavy, c.now, 0.74); },
         SuppressionReason::lowConfidence, ReminderGateState::candidate},
        {"confidence NaN",
         [](NudgeContext& c) {
             c.frame = knownFrame(22, Zone::heavy, c.now, std::numeric_limits<double>::quiet_NaN());
         },
         SuppressionReason::lowConfidence, ReminderGateState::candidate},
        {"low confidence and mismatch",
         [](NudgeContext& c) {
             c.frame = knownFrame(22, Zone::heavy, c.now, 0.5);
             c.contextMismatch = true;
         },
         SuppressionReason::lowConfidence, ReminderGateState::candidate},
        {"mismatch", [](NudgeContext& c) { c.contextMismatch = true; }, SuppressionReason::contextMismatch,
         ReminderGateState::suppressedContextMismatch},
        {"cooldown", [](NudgeContext& c) { c.ledger.lastShownAt = addSeconds(c.now, -299); },
         SuppressionReason::cooldown, ReminderGateState::suppressedCooldown},
        {"quiet and focused",
         [](NudgeContext& c) {
             c.quietNow = true;
             c.focusActive = true;
         },
         SuppressionReason::quietHours, ReminderGateState::idle},
        {"focused in low power",
         [](NudgeContext& c) {
             c.focusActive = true;
             c.run = test::lowPower();
         },
         SuppressionReason::focusActive, ReminderGateState::idle},
        {"low power", [](NudgeContext& c) { c.run = test::lowPower(); }, SuppressionReason::notMonitoring,
         ReminderGateState::idle},
        {"away", [](NudgeContext& c) { c.run = test::awaySince(c.now); }, SuppressionReason::notMonitoring,
         ReminderGateState::idle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NudgeContext context = passingContext(t0);
        context.ledger.active = NudgeInstance{};  // an unanswered nudge is not looked at
        // A nonzero daily count and an active nudge show that a suppression leaves both as they
        // were.
        context.ledger.shownToday = 4;
        c.change(context);
        NudgeEvaluation result = evaluateNudge(context, [] { return idNumber(99); });
        EXPECT_EQ(result.decision, suppressed(c.reason));
        // Of the whole ledger, only gateState may change on a suppression.
        NudgeLedger expected = context.ledger;
        expected.gateState = c.gateState;
        EXPECT_EQ(result.ledger, expected);
    }
}

TEST(NudgePolicyTest, ConfidenceGateIsInclusiveAndStricterInStrictMode) {
    struct Case {
        bool strict;
        double confidence;
        bool fires;
    };
    // Both bars are inclusive: 0.75 outside strict mode and 0.80 inside it. A failed check leaves
    // the gate at candidate; a nudge that fires sets it to alert.
    const std::vector<Case> cases{{false, 0.75, true}, {false, 0.7499, false}, {true, 0.80, true}, {true, 0.79, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.strict ? "strict " : "") << c.confidence);
        NudgeContext context = passingContext(t0);
        if (c.strict) context.ledger.falseAlarmsToday = 1;
        context.frame = knownFrame(22, Zone::heavy, t0, c.confidence);
        NudgeEvaluation result = evaluateNudge(context, [] { return idNumber(1); });
        EXPECT_EQ(firedKind(result.decision) != nullptr, c.fires);
        EXPECT_EQ(result.ledger.gateState, c.fires ? ReminderGateState::alert : ReminderGateState::candidate);
    }
}

TEST(NudgePolicyTest, StrictModeLastsFortyEightHoursAfterOptInAndFollowsBaselineAndFalseAlarms) {
    // A confidence of 0.77 passes outside strict mode only.
    struct Case {
        const char* name;
        std::function<void(NudgeContext&)> change;
        bool strict;
    };
    // Strict mode applies while opt-in is less than 172800 s (48 h) old, lies in the future or is
    // missing, and also with an automatic baseline or any false alarm today. At exactly 48 h it no
    // longer applies.
    const std::vector<Case> cases{
        {"opted in 48 h ago", [](NudgeContext& c) { c.ledger.optInAt = addSeconds(c.now, -172800); }, false},
        {"opted in 1 s later", [](NudgeContext& c) { c.ledger.optInAt = addSeconds(c.now, -172799); }, true},
        {"opt-in in the future", [](NudgeContext& c) { c.ledger.optInAt = addSeconds(c.now, 60); }, true},
        {"no opt-in", [](NudgeContext& c) { c.ledger.optInAt.reset(); }, true},
        {"automatic baseline", [](NudgeContext& c) { c.baselineSource = BaselineSource::auto_; }, true},
        {"a false alarm today", [](NudgeContext& c) { c.ledger.falseAlarmsToday = 1; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NudgeContext context = passingContext(t0);
        context.frame = knownFrame(22, Zone::heavy, t0, 0.77);
        c.change(context);
        NudgeDecision decision = evaluateNudge(context, [] { return idNumber(1); }).decision;
        EXPECT_EQ(decision == suppressed(SuppressionReason::lowConfidence), c.strict);
    }
}

TEST(NudgePolicyTest, StrictCooldownIsTenMinutesWhateverTheSetting) {
    NudgeContext context = passingContext(t0);
    // With no opt-in the context is strict, so the 30-minute setting gives way to 600 s: a nudge
    // fires 600 s after the last one and is held at 599 s.
    context.ledger.optInAt.reset();
    context.settings.cooldownMinutes = 30;
    context.ledger.lastShownAt = addSeconds(t0, -600);
    EXPECT_TRUE(firedKind(evaluateNudge(context, [] { return idNumber(1); }).decision));
    context.ledger.lastShownAt = addSeconds(t0, -599);
    EXPECT_EQ(evaluateNudge(context, [] { return idNumber(1); }).decision, suppressed(SuppressionReason::cooldown));
}

// MARK: firing

TEST(NudgePolicyTest, FiredNudgeBecomesTheActiveOneWithItsMeasurements) {
    // The ignored streak and the boost pass through unchanged, and the instance records the
    // frame's 22 kg, the fatigue of 30 and the 22 kg threshold.
    NudgeContext context = passingContext(t0);
    context.ledger.ignoredStreak = 1;
    context.ledger.sensitivityBoostPct = 10;
    context.thresholdKg = 22;
    NudgeEvaluation result = evaluateNudge(context, [] { return idNumber(5); });

    // 22 kg is at the lower bound of the heaviest reference object.
    NudgeKind kind{NudgeKind::LoadLead{22, ReferenceObject::sevenYearOld}};
    EXPECT_EQ(result.decision, NudgeDecision{NudgeDecision::L2{kind}});
    NudgeLedger expected = context.ledger;
    expected.active = NudgeInstance{idNumber(5), NudgeLevel::l2, kind, t0, 22, 30, 22, ReminderGateState::alert};
    expected.shownToday = 1;
    expected.lastShownAt = t0;
    expected.gateState = ReminderGateState::alert;
    EXPECT_EQ(result.ledger, expected);
}

TEST(NudgePolicyTest, KindIsTeachingThenFatigueThenLoad) {
    struct Case {
        const char* name;
        bool teachingShown;
        double fatigue;
        double kg;
        NudgeKind expected;
    };
    // Teaching comes first while it has not been shown, whatever the fatigue. Next, fatigue at or
    // above 80 gives a recovery nudge with the index truncated to a whole number (91.7 gives 91)
    // and infinity capped at 100. Below 80 the nudge leads with the load and its reference object.
    // The stored kg and fatigue keep the raw inputs, infinity included.
    const std::vector<Case> cases{
        {"teaching first", false, 95, 22, {NudgeKind::Teaching{}}},
        {"fatigue at the mark", true, 80, 22, {NudgeKind::FatigueRecovery{80}}},
        {"fatigue truncated", true, 91.7, 22, {NudgeKind::FatigueRecovery{91}}},
        {"load below the mark", true, 79.99, 22, {NudgeKind::LoadLead{22, ReferenceObject::sevenYearOld}}},
        {"watermelon", true, 10, 8.5, {NudgeKind::LoadLead{8.5, ReferenceObject::watermelon}}},
        {"index beyond its range",
         true,
         std::numeric_limits<double>::infinity(),
         22,
         {NudgeKind::FatigueRecovery{100}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NudgeContext context = passingContext(t0);
        context.settings.teachingShown = c.teachingShown;
        context.fatigue = c.fatigue;
        context.frame = knownFrame(c.kg, zoneForKg(c.kg), t0);
        NudgeEvaluation result = evaluateNudge(context, [] { return idNumber(1); });
        EXPECT_EQ(result.decision, NudgeDecision{NudgeDecision::L2{c.expected}});
        EXPECT_EQ(result.ledger.active->kgAtShow, c.kg);
        EXPECT_EQ(result.ledger.active->fatigueAtShow, c.fatigue);
    }
}

TEST(NudgePolicyTest, FireCooldownFalseAlarmAndStrictModeInSequence) {
    IdSequence ids;
    NudgeLedger ledger = passingContext(t0).ledger;
    // Each call builds a passing context at the given time but carries the ledger from the
    // previous call, so cooldowns, ids and strict mode build up as they would in use.
    auto evaluate = [&](double atS, double confidence = 0.9) {
        NudgeContext context = passingContext(after(atS));
        context.ledger = ledger;
        context.ledger.optInAt = addSeconds(t0, -3 * 86400);
        // The heavy threshold is raised by the ledger's boost before the policy sees it.
        context.thresholdKg = 20 * (1 + ledger.sensitivityBoostPct / 100);
        context.frame = knownFrame(22, Zone::heavy, after(atS), confidence);
        NudgeEvaluation result = evaluateNudge(context, ids.generator());
        ledger = result.ledger;
        return result.decision;
    };

    // Fires at once.
    EXPECT_TRUE(firedKind(evaluate(0)));
    EXPECT_EQ(ledger.active->id, idNumber(1));
    EXPECT_EQ(ledger.lastShownAt, t0);

    // The user's five-minute cooldown: closed at 299 s, open at 300 s; the new nudge replaces the old.
    EXPECT_EQ(evaluate(299), suppressed(SuppressionReason::cooldown));
    EXPECT_EQ(ledger.gateState, ReminderGateState::suppressedCooldown);
    EXPECT_EQ(ledger.active->id, idNumber(1));
    EXPECT_TRUE(firedKind(evaluate(300)));
    EXPECT_EQ(ledger.active->id, idNumber(2));
    EXPECT_EQ(ledger.shownToday, 2);

    // A false alarm: the boost is 10 % and strict mode begins.
    RecordedOutcome answer = recordNudgeOutcome(ledger, NudgeOutcome::falseAlarm, std::nullopt, after(306));
    ASSERT_TRUE(answer.metrics);
    EXPECT_EQ(answer.metrics->nudgeID, idNumber(2));
    EXPECT_EQ(answer.metrics->secondsToAction, 6);
    ledger = answer.ledger;
    EXPECT_EQ(ledger.sensitivityBoostPct, 10);

    // Strict: ten minutes from the last nudge, not five, and confidence 0.80.
    EXPECT_EQ(evaluate(600), suppressed(SuppressionReason::cooldown));
    EXPECT_EQ(evaluate(899), suppressed(SuppressionReason::cooldown));
    EXPECT_EQ(evaluate(900, 0.78), suppressed(SuppressionReason::lowConfidence));
    EXPECT_TRUE(firedKind(evaluate(900)));
    EXPECT_EQ(ledger.active->id, idNumber(3));
    EXPECT_DOUBLE_EQ(ledger.active->thresholdKg, 22);
    EXPECT_EQ(ledger.shownToday, 3);
}

TEST(NudgePolicyTest, ThreeIgnoredCardsInARowMoveNudgesToL3WhenAllowed) {
    // Nudges are 300 s apart to match the 5-minute cooldown, and each one is ignored 8 s after it
    // is shown. After three ignored in a row, the fourth and fifth nudges are L3 when L3 is
    // enabled and stay L2 otherwise; the decision's variant always matches the stored level.
    for (bool l3Enabled : {true, false}) {
        SCOPED_TRACE(l3Enabled);
        IdSequence ids;
        NudgeLedger ledger = passingContext(t0).ledger;
        std::vector<NudgeLevel> levels;
        for (int i = 0; i < 5; ++i) {
            NudgeContext context = passingContext(after(i * 300.0));
            context.settings.l3Enabled = l3Enabled;
            context.ledger = ledger;
            NudgeEvaluation result = evaluateNudge(context, ids.generator());
            ASSERT_TRUE(firedKind(result.decision));
            levels.push_back(result.ledger.active->level);
            EXPECT_EQ(std::holds_alternative<NudgeDecision::L3>(result.decision.value),
                      result.ledger.active->level == NudgeLevel::l3);
            ledger =
                recordNudgeOutcome(result.ledger, NudgeOutcome::ignored, std::nullopt, after(i * 300.0 + 8)).ledger;
        }
        NudgeLevel late = l3Enabled ? NudgeLevel::l3 : NudgeLevel::l2;
        EXPECT_EQ(levels, (std::vector<NudgeLevel>{NudgeLevel::l2, NudgeLevel::l2, NudgeLevel::l2, late, late}));
        // Any other answer ends the streak.
        ledger.active = NudgeInstance{};
        EXPECT_EQ(recordNudgeOutcome(ledger, NudgeOutcome::closed, std::nullopt, after(2000)).ledger.ignoredStreak, 0);
    }
}

// MARK: quiet hours

TEST(QuietHoursTest, WindowIncludesItsStartAndExcludesItsEnd) {
    struct Case {
        std::optional<QuietHours> hours;
        int minute;
        bool quiet;
    };
    // Minutes of the day: 1320 to 420 is 22:00 to 07:00 and wraps past midnight, so it covers 1320
    // to 1439 and 0 to 419. Equal start and end make an empty window, and no quiet hours at all is
    // never quiet.
    const QuietHours overnight{1320, 420};
    const QuietHours morning{540, 600};
    const std::vector<Case> cases{
        {overnight, 1320, true},
        {overnight, 1439, true},
        {overnight, 0, true},
        {overnight, 419, true},
        {overnight, 420, false},
        {overnight, 1319, false},
        {overnight, 720, false},
        {morning, 539, false},
        {morning, 540, true},
        {morning, 599, true},
        {morning, 600, false},
        {QuietHours{480, 480}, 480, false},
        {QuietHours{480, 480}, 0, false},
        {std::nullopt, 0, false},
        {std::nullopt, 1320, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.hours ? c.hours->startMinute : -1) << "..."
                                        << (c.hours ? c.hours->endMinute : -1) << " at " << c.minute);
        EXPECT_EQ(isQuietNow(c.minute, c.hours), c.quiet);
    }
}

}  // namespace
}  // namespace ostrel
