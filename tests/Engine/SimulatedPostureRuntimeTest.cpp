/*
 * Checks the simulated posture runtime. Pushed frames fill a window of at most sixteen. Until it
 * is full, infer reports Warming with the count; after that it returns a ModelOutput whose slots
 * are functions of the seconds since the scenario's clock started. A scenario set by apply starts
 * that clock at the next pushed frame, and reset empties the window without restarting the clock.
 * outputAfter applies the scenario before any frame, so the clock starts at the capture-start
 * frame and the sixteenth frame, pushed elapsedS later, decides the elapsed time.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Domain/LoadModel.hpp"
#include "Engine/SimulatedPostureRuntime.hpp"
#include "FramesAfter.hpp"

namespace ostrel {
namespace {

using test::frameAfter;

// The output of a fresh runtime playing `scenario` whose window was filled by frames from the capture start up to
// a last frame `elapsedS` seconds later.
ModelOutput outputAfter(SimScenario scenario, double elapsedS) {
    SimulatedPostureRuntime runtime;
    runtime.apply(std::move(scenario));
    // Fifteen frames at the capture start plus one more make the sixteen the window needs; only
    // the last frame's time sets the elapsed seconds.
    for (int i = 0; i < 15; ++i) runtime.push(frameAfter(0));
    runtime.push(frameAfter(elapsedS));
    auto step = runtime.infer();
    if (!step.output()) throw std::runtime_error("no output");
    return *step.output();
}

// The slot values are stored as 32-bit floats.
constexpr double floatTol = 1e-5;

TEST(SimulatedPostureRuntimeTest, WarmsUpUntilSixteenFramesAreHeld) {
    SimulatedPostureRuntime runtime;
    EXPECT_EQ(runtime.abiVersion(), 1);
    for (int n = 1; n <= 15; ++n) {
        // push answers the number of frames now held, so the nth push answers n while the window
        // fills.
        EXPECT_EQ(runtime.push(frameAfter(n / 7.0)), n);
        EXPECT_EQ(runtime.infer(), InferenceStep{InferenceStep::Warming{n}});
    }
    EXPECT_EQ(runtime.push(frameAfter(16 / 7.0)), 16);
    auto step = runtime.infer();
    ASSERT_TRUE(step.output());
    EXPECT_EQ(step.output()->framesInWindow, 16);
    // The output carries the capture time of the newest frame in the window.
    EXPECT_EQ(step.output()->timestamp, frameAfter(16 / 7.0).capturedAt);
    // A seventeenth frame leaves the count at 16, because the window holds at most sixteen.
    EXPECT_EQ(runtime.push(frameAfter(17 / 7.0)), 16);
}

TEST(SimulatedPostureRuntimeTest, ResetRefillsTheWindowButKeepsTheScenarioClock) {
    SimulatedPostureRuntime runtime;
    runtime.apply(SimScenario{SimScenario::TypicalAfternoon{}});
    for (int i = 0; i < 16; ++i) runtime.push(frameAfter(0));
    runtime.reset();
    // After reset the window is empty, so infer warms up from zero again.
    EXPECT_EQ(runtime.infer(), InferenceStep{InferenceStep::Warming{0}});
    for (int i = 0; i < 15; ++i) runtime.push(frameAfter(12'000));
    EXPECT_TRUE(runtime.infer().is<InferenceStep::Warming>());
    // The clock still counts from the first frame at 0, not from the refill: 12,600 s is entry 42
    // (12,600 / 300), one of the away entries.
    runtime.push(frameAfter(12'600));
    auto step = runtime.infer();
    ASSERT_TRUE(step.output());
    EXPECT_NEAR(step.output()->teacherUncertainty, 0.95, floatTol) << "12,600 s into the scenario nobody is there";
}

TEST(SimulatedPostureRuntimeTest, TypicalAfternoonFollowsItsCurveInFiveMinuteSteps) {
    const auto& curve = SimulatedPostureRuntime::typicalAfternoonKg();
    // The curve is indexed in 300-second steps; an empty entry means nobody is there.
    ASSERT_TRUE(curve[0]);
    EXPECT_NEAR(*curve[0], 5.6, 1e-12);
    EXPECT_NEAR(*curve[1], 5.6 + 2.0 / 9 + 0.6 * std::sin(1.0), 1e-12);
    EXPECT_NEAR(*curve[24], 13.0, 1e-12);
    EXPECT_NEAR(*curve[58], 11.0, 1e-12);
    EXPECT_NEAR(*curve[67], 11 + 1.325 * 8, 1e-12);
    EXPECT_NEAR(*curve[73], 9.8, 1e-12);
    EXPECT_NEAR(*curve[85], 10 + 5.2 + 1.1 * std::sin(6.0), 1e-12);
    for (int i = 42; i <= 50; ++i) EXPECT_FALSE(curve[i]) << i;

    struct Case {
        double elapsedS;
        std::optional<double> kg;  // nothing = away
    };
    const Case cases[] = {
        {0, 5.6},      {299.9, 5.6}, {300, *curve[1]}, {12'600, std::nullopt},  // entry 42
        {25'800, 5.6},                                                          // 86 x 300 s: the curve starts over
        {-30, 5.6},  // a clock set back counts as the scenario start
    };
    // The entry index is the elapsed seconds divided by 300, rounded down: 299.9 s stays in entry
    // 0 and 300 s moves to entry 1. 25,800 s is 86 steps and wraps to entry 0, and -30 s reads as
    // 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.elapsedS);
        auto out = outputAfter(SimScenario{SimScenario::TypicalAfternoon{}}, c.elapsedS);
        if (c.kg) {
            // A present entry becomes a tilt through tiltForKg; the neck slot adds 6 degrees and
            // the head-torso pitch takes 0.9 of the tilt.
            double tilt = tiltForKg(*c.kg);
            EXPECT_NEAR(out.neckForwardDeg, tilt + 6, floatTol);
            EXPECT_NEAR(out.htPitchDeg, 0.9 * tilt, floatTol);
        } else {
            // Away, these slots take fixed values instead of following the curve.
            EXPECT_NEAR(out.neckForwardDeg, 8.0, floatTol);
            EXPECT_NEAR(out.htPitchDeg, 1.8, floatTol);
            EXPECT_NEAR(out.teacherUncertainty, 0.95, floatTol);
        }
    }
}

TEST(SimulatedPostureRuntimeTest, SlotsFollowTheElapsedTime) {
    const double e = 1000;
    auto out = outputAfter(SimScenario{SimScenario::Manual{20}}, e);
    // Manual takes its number as the tilt itself, so 20 gives a neck angle of 20 + 6 = 26. The
    // other slots are sines of the elapsed seconds, each with its own period.
    double torso = -12 + 1.5 * std::sin(e / 89);
    EXPECT_NEAR(out.torsoPitchDeg, torso, floatTol);
    EXPECT_NEAR(out.headPitchDeg, torso + 18, floatTol);
    EXPECT_NEAR(out.neckForwardDeg, 26, floatTol);
    EXPECT_NEAR(out.teacherUncertainty, 0.1 + 0.05 * std::sin(e / 13), floatTol);
    EXPECT_NEAR(out.headYawDeg, 2 + 4 * std::sin(e / 71), floatTol);
    EXPECT_NEAR(out.headRollDeg, 1 + 2.5 * std::sin(e / 101), floatTol);
    EXPECT_NEAR(out.torsoYawProxyDeg, 2 * std::sin(e / 67), floatTol);
    EXPECT_NEAR(out.torsoRollProxyDeg, 1.2 * std::sin(e / 83), floatTol);
    EXPECT_NEAR(out.trackingQuality, 0.05 + 0.01 * std::sin(e / 29), floatTol);
    EXPECT_NEAR(out.htYawDeg, 4 * std::sin(e / 71), floatTol);
    EXPECT_NEAR(out.htRollDeg, 2.5 * std::sin(e / 101), floatTol);
    EXPECT_NEAR(out.shoulderElev, 2 + 1.5 * std::sin(e / 97), floatTol);
    EXPECT_EQ(out.framesInWindow, 16);
}

TEST(SimulatedPostureRuntimeTest, ScenarioTiltsAreLimited) {
    // manual(70): the neck angle stops at 60.
    auto steep = outputAfter(SimScenario{SimScenario::Manual{70}}, 0);
    // Manual(70) gives 0.9 × 70 = 63 for the head-torso pitch, but the neck slot, 70 + 6 = 76, is
    // held at 60.
    EXPECT_NEAR(steep.neckForwardDeg, 60, floatTol);
    EXPECT_NEAR(steep.htPitchDeg, 63, floatTol);

    // lightMorning at a moment where its sum of sines is negative: the tilt is 0.
    const double e = 1131;
    // This guards the case's premise: if the sum at 1131 s were not negative, the case would not
    // reach the floor at 0.
    ASSERT_LT(3 + 3 * std::sin(e / 240) + 1.5 * std::sin(e / 37), 0);
    auto morning = outputAfter(SimScenario{SimScenario::LightMorning{}}, e);
    // A tilt floored at 0 leaves the neck at its 6-degree offset and the head-torso pitch at 0.
    EXPECT_NEAR(morning.neckForwardDeg, 6, floatTol);
    EXPECT_NEAR(morning.htPitchDeg, 0, floatTol);

    // maxedOut at its start is 22 kg, 45 degrees.
    auto maxed = outputAfter(SimScenario{SimScenario::MaxedOut{}}, 0);
    // The 45-degree tilt plus the 6-degree offset gives 51.
    EXPECT_NEAR(maxed.neckForwardDeg, 51, floatTol);
    EXPECT_GE(kgForTilt(maxed.neckForwardDeg - 6), 20);
}

TEST(SimulatedPostureRuntimeTest, ReferenceBlocksAreUnavailableForEightSecondsEveryTwoMinutes) {
    struct Case {
        double elapsedS;
        ReferenceStatus expected;
    };
    // Against a 120-second cycle, 127.9 s is 7.9 s into its cycle, inside the first 8 s, so it is
    // unavailable. 128 s is 8 s in and ok, 0 s is unavailable and 60 s is ok.
    for (const Case& c : {Case{127.9, ReferenceStatus::unavailable}, Case{128.0, ReferenceStatus::ok},
                          Case{0, ReferenceStatus::unavailable}, Case{60, ReferenceStatus::ok}}) {
        SCOPED_TRACE(c.elapsedS);
        auto out = outputAfter(SimScenario{SimScenario::Manual{10}}, c.elapsedS);
        EXPECT_EQ(out.rotationReference, c.expected);
        EXPECT_EQ(out.rollReference, c.expected);
    }
}

TEST(SimulatedPostureRuntimeTest, NewScenarioStartsItsClockAtTheNextFrame) {
    SimulatedPostureRuntime runtime;
    for (int i = 0; i < 16; ++i) runtime.push(frameAfter(i));
    runtime.apply(SimScenario{SimScenario::MaxedOut{}});
    // Right after apply, infer still reports Warming with all sixteen frames held: no output comes
    // until a frame starts the new clock.
    EXPECT_EQ(runtime.infer(), InferenceStep{InferenceStep::Warming{16}});
    runtime.push(frameAfter(500));
    auto step = runtime.infer();
    ASSERT_TRUE(step.output());
    // The frame at 500 s is elapsed 0 for MaxedOut, so the torso pitch of -12 carries no sine term
    // (sin 0 = 0).
    EXPECT_NEAR(step.output()->neckForwardDeg, tiltForKg(22) + 6, floatTol) << "elapsed 0 in maxedOut";
    EXPECT_NEAR(step.output()->torsoPitchDeg, -12, floatTol);
}

}  // namespace
}  // namespace ostrel
