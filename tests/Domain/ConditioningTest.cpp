/*
 * Checks the frame conditioning helpers, each a function that takes its state and returns a new
 * one. fuseConfidence turns an uncertainty and a presence flag into a confidence, and nextEMA
 * smooths a value with a half-life over elapsed time. stabilizeRecovery holds known frames back as
 * unknown until a run of known frames has lasted two seconds. holdDisplay keeps showing the last
 * known frame during a short spell of unknown frames. The tests feed frames in time order and
 * carry the returned state into the next call.
 */
#include "Domain/Conditioning.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Domain/Tuning.hpp"
#include "PostureTestTime.hpp"
#include "NonFinite.hpp"

namespace ostrel {
namespace {

using test::atS;

using test::nan;
using test::inf;

// Only the confidence and timestamp vary; the other fields are fixed.
PostureFrame known(double atSeconds, double confidence = 0.9) {
    return PostureFrame{DerivedFrame{.tiltDeg = 10,
                                     .loadKg = 10,
                                     .zone = Zone::good,
                                     .confidence = confidence,
                                     .presence = true,
                                     .timestamp = atS(atSeconds)}};
}

// Unknown frames are present and have confidence 0.7, so they differ from known frames only in
// kind.
PostureFrame unknown(double atSeconds) {
    return PostureFrame{UnknownFrame{UnknownReason::ringUnderfilled, 0.7, true, atS(atSeconds)}};
}

TEST(ConditioningTest, ConfidenceIsOneMinusUncertaintyWithinBoundsWhilePresent) {
    struct Case {
        double uncertainty;
        bool presence;
        double expected;
    };
    // An uncertainty that is not a finite number counts as 1: no confidence at all.
    const Case cases[] = {{-0.5, true, 1}, {0.3, false, 0}, {0.3, true, 0.7}, {1.5, true, 0},
                          {nan, true, 0},  {-inf, true, 0}, {inf, true, 0},   {0, false, 0}};
    // Confidence is 1 − uncertainty, clamped to 0..1, while present and 0 when absent: −0.5 gives
    // 1, 0.3 gives 0.7 and 1.5 gives 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.uncertainty << " present=" << c.presence);
        EXPECT_DOUBLE_EQ(fuseConfidence(c.uncertainty, c.presence, 16), c.expected);
        // The third argument, 16 or 0, changes none of these results.
        EXPECT_DOUBLE_EQ(fuseConfidence(c.uncertainty, c.presence, 0), c.expected);
    }
}

TEST(ConditioningTest, EmaWeighsTheOldValueByElapsedHalfLives) {
    // An empty state simply takes the first sample and its time.
    const EMAState start = nextEMA(EMAState{}, 20, atS(0), 1.5);
    EXPECT_EQ(start, (EMAState{20, atS(0)}));
    // The old value is weighted by 0.5 raised to elapsed time over half-life. After 1.5 s the
    // weight is 0.5, so 20 × 0.5 + 30 × 0.5 = 25; after 3 s it is 0.25, so 20 × 0.25 + 30 × 0.75 =
    // 27.5.
    EXPECT_DOUBLE_EQ(*nextEMA(start, 30, atS(1.5), 1.5).value, 25);
    EXPECT_DOUBLE_EQ(*nextEMA(start, 30, atS(3), 1.5).value, 27.5);
}

TEST(ConditioningTest, EmaSampleAtTheSameOrAnEarlierInstantKeepsTheValueButMovesTheTime) {
    const EMAState start{20, atS(10)};
    EXPECT_EQ(nextEMA(start, 30, atS(10), 1.5), (EMAState{20, atS(10)}));
    EXPECT_EQ(nextEMA(start, 30, atS(9), 1.5), (EMAState{20, atS(9)}));
    // The moved time then counts for the next sample: 1.5 s after the past sample is one half-life.
    EXPECT_DOUBLE_EQ(*nextEMA(nextEMA(start, 30, atS(9), 1.5), 30, atS(10.5), 1.5).value, 25);
}

TEST(ConditioningTest, EmaIgnoresASampleThatIsNotFinite) {
    const EMAState start{20, atS(0)};
    for (double bad : {nan, inf, -inf}) {
        SCOPED_TRACE(bad);
        // The whole state, time included, stays as it was, and an empty state stays empty.
        EXPECT_EQ(nextEMA(start, bad, atS(1), 1.5), start);
        EXPECT_EQ(nextEMA(EMAState{}, bad, atS(1), 1.5), EMAState{});
        // Smoothing goes on from the last good sample as if the bad one never came.
        EXPECT_DOUBLE_EQ(*nextEMA(nextEMA(start, bad, atS(1), 1.5), 30, atS(1.5), 1.5).value, 25);
    }
}

TEST(ConditioningTest, RecoveryGateHoldsKnownFramesBackForTwoSeconds) {
    struct Step {
        PostureFrame in;
        bool passes;  // the known frame comes out unchanged
    };
    // Unknown frames pass unchanged and end any run. The run starting at 0 is held until exactly
    // 2.0 s; the run starting at 3.5 is still held at 5.4 (1.9 s) and passes at 5.5.
    const Step steps[] = {
        {unknown(-1), true}, {known(0), false},  {known(1.0), false}, {known(1.9), false}, {known(2.0), true},
        {known(2.5), true},  {unknown(3), true}, {known(3.5), false}, {known(5.4), false}, {known(5.5), true},
    };
    RecoveryGateState state;
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message() << "frame at " << secondsBetween(atS(0), step.in.timestamp()));
        auto [next, out] = stabilizeRecovery(state, step.in);
        if (step.passes) {
            EXPECT_EQ(out, step.in);
        } else {
            const DerivedFrame& d = *step.in.known();
            // A held frame becomes a lowConfidence unknown frame with the known frame's confidence
            // and timestamp, marked present.
            EXPECT_EQ(out, (PostureFrame{UnknownFrame{UnknownReason::lowConfidence, d.confidence, true, d.timestamp}}));
        }
        state = next;
    }
}

TEST(ConditioningTest, RecoveryGateDatesTheRunFromItsFirstKnownFrame) {
    auto [afterUnknown, out1] = stabilizeRecovery(RecoveryGateState{atS(-5)}, unknown(0));
    // An unknown frame clears the run start, whatever it was.
    EXPECT_EQ(afterUnknown, RecoveryGateState{});
    auto [first, out2] = stabilizeRecovery(afterUnknown, known(1, 0.6));
    EXPECT_EQ(first, RecoveryGateState{atS(1)});
    // A held-back frame keeps its own confidence.
    EXPECT_EQ(out2.unknown()->confidence, 0.6);
    auto [later, out3] = stabilizeRecovery(first, known(2));
    // Later known frames keep the first run start, so the two seconds count from the beginning of
    // the run.
    EXPECT_EQ(later, first);
}

TEST(ConditioningTest, DisplayHoldShowsTheLastKnownFrameUntilTheHoldExpires) {
    const PostureFrame k = known(0);
    struct Step {
        PostureFrame raw;
        std::optional<PostureFrame> shown;  // absent: the raw frame itself
    };
    // The spell starts at the first unknown frame, at 0.1 s. At 2.05 it is 1.95 s old and still
    // held, and at 2.1 it is 2 s old and the raw frame shows. The held frame keeps its own
    // timestamp, so known(3) is what shows at 3.5.
    const Step steps[] = {
        {k, std::nullopt},
        {unknown(0.1), k},
        {unknown(2.05), k},
        {unknown(2.1), std::nullopt},  // exactly 2 s after the first unknown frame: expired
        {unknown(2.2), std::nullopt},
        {known(3), std::nullopt},
        {unknown(3.5), known(3)},
    };
    DisplayHoldState state;
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message() << "frame at " << secondsBetween(atS(0), step.raw.timestamp()));
        auto [next, shown] = holdDisplay(state, step.raw, Tuning::displayHoldS);
        EXPECT_EQ(shown, step.shown.value_or(step.raw));
        state = next;
    }
    // The last unknown frame opened a new spell, and known(3) is the frame that spell holds.
    EXPECT_EQ(state.unknownSince, atS(3.5));
    EXPECT_EQ(state.lastKnown, *known(3).known());
}

TEST(ConditioningTest, DisplayHoldStateFollowsTheSpell) {
    auto [afterKnown, s1] = holdDisplay(DisplayHoldState{atS(-3), std::nullopt}, known(0), 2);
    // A known frame ends any spell and becomes the held frame.
    EXPECT_EQ(afterKnown, (DisplayHoldState{std::nullopt, *known(0).known()}));
    auto [firstUnknown, s2] = holdDisplay(afterKnown, unknown(1), 2);
    EXPECT_EQ(firstUnknown.unknownSince, atS(1));
    auto [secondUnknown, s3] = holdDisplay(firstUnknown, unknown(4), 2);
    // A later unknown frame keeps the start of the spell, so the hold keeps counting from the
    // first one.
    EXPECT_EQ(secondUnknown.unknownSince, atS(1));
    EXPECT_EQ(secondUnknown.lastKnown, *known(0).known());
}

TEST(ConditioningTest, DisplayHoldWithNothingKnownPassesUnknownFramesThrough) {
    DisplayHoldState state;
    for (double t : {0.0, 0.5, 5.0}) {
        auto [next, shown] = holdDisplay(state, unknown(t), 2);
        EXPECT_EQ(shown, unknown(t));
        // With no known frame, no spell start is recorded, so the state stays empty however long
        // unknown frames last.
        EXPECT_EQ(next, DisplayHoldState{});
        state = next;
    }
}

}  // namespace
}  // namespace ostrel
