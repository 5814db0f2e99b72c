/*
 * Checks validateCalibrationWindow, which either refuses a window of calibration samples with one
 * CalibrationFailure or returns the upper medians of its neck and torso angles. The refusal table
 * fixes the order of checks: too few samples first, then any absent sample, then a low median
 * confidence, then instability from a falling frame count, a jump between angles or an angle that
 * is not finite. The passing tests pin the boundaries and show how the medians are picked.
 */
#include "Domain/CalibrationWindow.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "PostureTestTime.hpp"
#include "NonFinite.hpp"

namespace ostrel {
namespace {

using test::atS;

using test::nan;

// The defaults give a sample that passes every check: confidence 0.9, present, 16 frames and torso
// angle 4.
CalibrationSample sample(double nfDeg, double confidence = 0.9, bool presence = true, int frames = 16,
                         double torsoDeg = 4) {
    return CalibrationSample{nfDeg, torsoDeg, confidence, presence, frames, atS(0)};
}

using Samples = std::vector<CalibrationSample>;

TEST(CalibrationWindowTest, RefusalsComeInTheirOrder) {
    struct Case {
        const char* name;
        Samples samples;
        CalibrationFailure expected;
    };
    // An empty window and a single sample are both refused as unstable before presence is looked
    // at, so one absent sample does not give outOfFrame. The angles 10 to 13 make a jump of 3,
    // beyond the 2.5 that still passes.
    const Case cases[] = {
        {"empty", {}, CalibrationFailure::unstable},
        {"one absent, dark sample", {sample(10, 0, false)}, CalibrationFailure::unstable},
        {"one of two absent", {sample(10, 0.1), sample(10, 0.9, false)}, CalibrationFailure::outOfFrame},
        {"absent beats dark and moving",
         {sample(0, 0), sample(40, 0), sample(0, 0, false)},
         CalibrationFailure::outOfFrame},
        {"median confidence below 0.52",
         {sample(10, 0.5199), sample(10, 0.5199), sample(10, 0.9)},
         CalibrationFailure::tooDark},
        {"dark beats a restarted window",
         {sample(10, 0.1, true, 16), sample(10, 0.1, true, 15)},
         CalibrationFailure::tooDark},
        {"restarted window",
         {sample(10, 0.9, true, 16), sample(10, 0.9, true, 16), sample(10, 0.9, true, 15)},
         CalibrationFailure::unstable},
        {"mean jump 3", {sample(10), sample(13), sample(10)}, CalibrationFailure::unstable},
        {"angle not a number", {sample(10), sample(nan), sample(10)}, CalibrationFailure::unstable},
        {"dark beats an angle that is not a number", {sample(10, 0.1), sample(nan, 0.1)}, CalibrationFailure::tooDark},
        {"absent beats an angle that is not a number",
         {sample(nan), sample(10, 0.9, false)},
         CalibrationFailure::outOfFrame},
        {"infinite torso",
         {sample(10), sample(10, 0.9, true, 16, std::numeric_limits<double>::infinity())},
         CalibrationFailure::unstable},
        {"confidence not a number", {sample(10, nan), sample(10, nan), sample(10, 0.9)}, CalibrationFailure::tooDark},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = validateCalibrationWindow(c.samples);
        // Every case must fail, and the error carries the failure kind.
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), c.expected);
    }
}

TEST(CalibrationWindowTest, BoundaryValuesPass) {
    // Confidence exactly 0.52, a mean jump of exactly 2.5, and frame counts that stay or grow.
    const Samples samples{sample(10, 0.52, true, 14), sample(12.5, 0.52, true, 16), sample(10, 0.9, true, 16)};
    EXPECT_TRUE(validateCalibrationWindow(samples));
}

TEST(CalibrationWindowTest, MedianConfidenceTakesTheUpperMiddleOfSortedValues) {
    // With two values the upper middle is the larger one, 0.55, in either input order; sorted
    // {0.1, 0.50, 0.55} has 0.50 in the middle, which is below 0.52.
    EXPECT_TRUE(validateCalibrationWindow({sample(10, 0.50), sample(10, 0.55)}));
    EXPECT_TRUE(validateCalibrationWindow({sample(10, 0.55), sample(10, 0.50)}));
    EXPECT_FALSE(validateCalibrationWindow({sample(10, 0.50), sample(10, 0.55), sample(10, 0.1)}));
}

TEST(CalibrationWindowTest, SuccessGivesTheUpperMediansOfEachAngleSortedApart) {
    const Samples four{sample(1, 0.9, true, 16, 8), sample(2, 0.9, true, 16, 5), sample(3, 0.9, true, 16, 7),
                       sample(4, 0.9, true, 16, 6)};
    auto result = validateCalibrationWindow(four);
    ASSERT_TRUE(result);
    // Neck angles 1 to 4 sort with 3 at the upper middle, and torso angles sort to 5, 6, 7, 8,
    // which gives 7.
    EXPECT_EQ(result.value(), (WindowMedians{3, 7}));

    const Samples three{sample(12, 0.9, true, 16, -1), sample(10, 0.9, true, 16, 3), sample(11, 0.9, true, 16, 2)};
    // Sorted neck angles 10, 11, 12 give 11, and sorted torso angles −1, 2, 3 give 2.
    result = validateCalibrationWindow(three);
    ASSERT_TRUE(result);
    // The two medians come from different samples.
    EXPECT_EQ(result.value(), (WindowMedians{11, 2}));
}

}  // namespace
}  // namespace ostrel
