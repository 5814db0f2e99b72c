/*
 * Tests the motion and spacing tokens. It checks each easing curve's duration token and its shape
 * sampled along progress, and that the spacing scale grows by four pixels per step. It also checks
 * how a stored animations setting maps to reduced motion, and that a switch slides only when
 * motion is not reduced.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "DesignSystem/OstMotion.hpp"
#include "DesignSystem/OstSpacing.hpp"
#include "DesignSystem/OstSwitch.hpp"
#include "ScopedOverrides.hpp"

namespace ostrel {
namespace {

// Samples the curve at 101 evenly spaced points from 0 to 1 and returns the largest value, which
// shows any overshoot.
double peak(const QEasingCurve& curve) {
    double highest = 0;
    for (int i = 0; i <= 100; ++i) highest = std::max(highest, curve.valueForProgress(i / 100.0));
    return highest;
}

TEST(OstMotionTest, CurvesLastTheirDurationTokens) {
    EXPECT_EQ(OstMotion::easeOut().durationS, OstMotion::slow);
    EXPECT_EQ(OstMotion::easeInOut().durationS, OstMotion::base);
    EXPECT_EQ(OstMotion::spring().durationS, OstMotion::slower);
}

TEST(OstMotionTest, CurvesFollowTheirControlPoints) {
    for (const OstAnimation* animation : {&OstMotion::easeOut(), &OstMotion::easeInOut(), &OstMotion::spring()}) {
        // Each of the three curves is a Bézier spline that starts at 0 and ends at 1.
        EXPECT_EQ(animation->curve.type(), QEasingCurve::BezierSpline);
        EXPECT_NEAR(animation->curve.valueForProgress(0.0), 0.0, 1e-6);
        EXPECT_NEAR(animation->curve.valueForProgress(1.0), 1.0, 1e-6);
    }
    // Ease-out rushes early; ease-in-out is symmetric about the middle; the spring overshoots before it settles.
    EXPECT_GT(OstMotion::easeOut().curve.valueForProgress(0.25), 0.75);
    EXPECT_NEAR(OstMotion::easeInOut().curve.valueForProgress(0.5), 0.5, 0.01);
    EXPECT_LT(OstMotion::easeInOut().curve.valueForProgress(0.2), 0.1);
    EXPECT_LE(peak(OstMotion::easeOut().curve), 1.0 + 1e-6);
    // Ease-out never passes 1, while the spring rises more than 5 % above it.
    EXPECT_GT(peak(OstMotion::spring().curve), 1.05);
}

TEST(OstMotionTest, SpacingScaleIsFourPerStep) {
    const std::pair<int, double> steps[] = {
        {1, OstSpacing::s1}, {2, OstSpacing::s2}, {3, OstSpacing::s3},   {4, OstSpacing::s4},   {5, OstSpacing::s5},
        {6, OstSpacing::s6}, {8, OstSpacing::s8}, {10, OstSpacing::s10}, {12, OstSpacing::s12}, {16, OstSpacing::s16}};
    for (const auto& [step, value] : steps) EXPECT_EQ(value, step * 4.0) << "s" << step;
}

TEST(OstMotionTest, ReducedMotionOnlyWhenAnimationsAreOff) {
    // Only a stored "false" reduces motion; "true" and an empty answer both leave full motion.
    EXPECT_TRUE(OstMotion::reduceMotionFromEnableAnimations("false\n"));
    EXPECT_FALSE(OstMotion::reduceMotionFromEnableAnimations("true\n"));
    EXPECT_FALSE(OstMotion::reduceMotionFromEnableAnimations(""));
}

TEST(OstMotionTest, ASwitchSlidesUnlessTheStoredAnswerAsksForStillness) {
    for (const bool reduce : {false, true}) {
        SCOPED_TRACE(reduce ? "reduced" : "full motion");
        test::ScopedReducedMotion motion(reduce);
        OstSwitch toggle(false);
        toggle.setOn(true);
        // Turning the switch on starts an animation only when motion is full.
        EXPECT_EQ(toggle.isAnimating(), !reduce);
    }
}

}  // namespace
}  // namespace ostrel
