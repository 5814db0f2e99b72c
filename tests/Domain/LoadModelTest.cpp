/*
 * Checks the load model's pure functions. kgForTilt maps head tilt in degrees onto a
 * piecewise-linear curve through five points, from 5.4 kg at 0 degrees to 27 kg at 60 degrees, and
 * tiltForKg inverts it. The rest sort a load into zones and reference objects, scale it to a
 * percentage, convert it to whole pounds and format it for display. The display texts run under
 * both the C locale and a German locale, so formatting is shown not to depend on the process
 * decimal separator.
 */
#include "Domain/LoadModel.hpp"
#include "NonFinite.hpp"

#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <locale>
#include <string>

#include <gtest/gtest.h>

namespace ostrel {
namespace {

using test::nan;
using test::inf;

// One point on the curve, used in both directions: a tilt and the load it maps to.
struct CurvePoint {
    double tiltDeg;
    double kg;
};

TEST(LoadModel, LoadFollowsTheCurveBetweenItsPointsAndIsClampedOutside) {
    // 50 degrees is one third of the way along the 45 to 60 segment, so 22 + 5 * 5 / 15, about
    // 23.33 kg. Tilts past 60 clamp to 27 kg; negative tilts, -inf and NaN clamp to 5.4 kg.
    const CurvePoint cases[] = {
        // the curve's points
        {0, 5.4},
        {15, 12},
        {30, 18},
        {45, 22},
        {60, 27},
        // midpoints of the four segments and other values on them
        {7.5, 8.7},
        {20, 14},
        {22.5, 15},
        {37.5, 20},
        {50, 22 + 5.0 * 5 / 15},
        {52.5, 24.5},
        // beyond the last point
        {60.001, 27},
        {61, 27},
        {90, 27},
        {inf, 27},
        // negative tilt and NaN read as upright
        {-0.001, 5.4},
        {-10, 5.4},
        {-inf, 5.4},
        {nan, 5.4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "tilt " << c.tiltDeg);
        EXPECT_NEAR(kgForTilt(c.tiltDeg), c.kg, 1e-9);
    }
}

// Loads below 5.4, including negatives, -inf and NaN, give 0 degrees; loads above 27, including
// inf, give 60 degrees.
TEST(LoadModel, TiltForLoadInvertsTheCurveAndClampsTheLoad) {
    const CurvePoint cases[] = {
        {0, 5.4},
        {15, 12},
        {37.5, 20},
        {60, 27},
        {7.5, 8.7},
        // loads outside 5.4...27 and NaN
        {0, 0},
        {0, 5.0},
        {0, -3},
        {0, nan},
        {0, -inf},
        {60, 27.5},
        {60, 100},
        {60, inf},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "load " << c.kg);
        EXPECT_NEAR(tiltForKg(c.kg), c.tiltDeg, 1e-9);
    }
}

TEST(LoadModel, TiltSurvivesTheRoundTripThroughLoad) {
    // A step of 0.25 is exact in binary, so the loop reaches exactly 60 and each point crosses
    // both directions of the curve.
    for (double t = 0; t <= 60; t += 0.25) {
        SCOPED_TRACE(t);
        EXPECT_NEAR(tiltForKg(kgForTilt(t)), t, 1e-9);
    }
}

// Each lower bound is inclusive (12 is watch, 20 is heavy), and NaN falls to good.
TEST(LoadModel, ZonesSplitAtTwelveAndTwentyKilograms) {
    const std::pair<double, Zone> cases[] = {
        {5.4, Zone::good}, {11.99, Zone::good}, {12, Zone::watch}, {19.99, Zone::watch},
        {20, Zone::heavy}, {27, Zone::heavy},   {nan, Zone::good},
    };
    for (const auto& [kg, zone] : cases) {
        SCOPED_TRACE(kg);
        EXPECT_EQ(zoneForKg(kg), zone);
    }
}

TEST(LoadModel, ReferenceObjectsSplitAtTheirBoundaries) {
    const std::pair<double, ReferenceObject> cases[] = {
        {5.4, ReferenceObject::bowlingBall},   {8.49, ReferenceObject::bowlingBall},
        {8.5, ReferenceObject::watermelon},    {15.99, ReferenceObject::watermelon},
        {16, ReferenceObject::waterCoolerJug}, {21.99, ReferenceObject::waterCoolerJug},
        {22, ReferenceObject::sevenYearOld},   {27, ReferenceObject::sevenYearOld},
    };
    for (const auto& [kg, object] : cases) {
        SCOPED_TRACE(kg);
        EXPECT_EQ(referenceObjectForKg(kg), object);
    }
}

// Only the raw values 0 to 3 map to an object; anything else gives no value.
TEST(LoadModel, ReferenceObjectFromIntegerAcceptsOnlyZeroToThree) {
    EXPECT_EQ(referenceObjectFromRaw(0), ReferenceObject::bowlingBall);
    EXPECT_EQ(referenceObjectFromRaw(3), ReferenceObject::sevenYearOld);
    EXPECT_EQ(referenceObjectFromRaw(4), std::nullopt);
    EXPECT_EQ(referenceObjectFromRaw(-1), std::nullopt);
}

// The percentage scales the load between 5.4 and 27, so 16.2 is 10.8 / 21.6 = 50 %. 6.0 gives
// about 2.8 %, which is raised to the floor of 4, and 40 is capped at 100.
TEST(LoadModel, LoadPercentageHasAFloorOfFourAndACeilingOfHundred) {
    const std::pair<double, double> cases[] = {
        {5.4, 4}, {6.0, 4}, {0, 4}, {16.2, 50}, {27, 100}, {40, 100},
    };
    for (const auto& [kg, pct] : cases) {
        SCOPED_TRACE(kg);
        EXPECT_NEAR(loadPct(kg), pct, 1e-9);
    }
}

// 12 kg is about 26.46 lb, which rounds to 26. Negative loads also round away from zero, so
// -2.50004 lb becomes -3.
TEST(LoadModel, PoundsRoundHalfAwayFromZero) {
    const std::pair<double, std::int64_t> cases[] = {
        {12, 26},
        {20, 44},
        {5.4, 12},
        {27, 60},
        // 1.134 kg is 2.50004 lb, 1.1339 kg is 2.49982 lb
        {1.134, 3},
        {1.1339, 2},
        {-1.134, -3},
        {0, 0},
    };
    for (const auto& [kg, lb] : cases) {
        SCOPED_TRACE(kg);
        EXPECT_EQ(lbFromKg(kg), lb);
    }
}

// One expected display: a load, a unit, and the exact text displayWeight must return.
struct WeightText {
    double kg;
    WeightUnit unit;
    const char* text;
};

// Texts at the rounding edges: one decimal below 10 kg, whole kilograms from 10 kg, whole pounds.
const WeightText weightTexts[] = {
    {5.4, WeightUnit::kg, "5.4 kg"},    {9.0, WeightUnit::kg, "9 kg"},
    {7.25, WeightUnit::kg, "7.3 kg"},  // exactly half a tenth: away from zero
    {7.24, WeightUnit::kg, "7.2 kg"},   {9.94, WeightUnit::kg, "9.9 kg"},
    {9.95, WeightUnit::kg, "10 kg"},  // rounds up to a whole number: no decimal
    {9.96, WeightUnit::kg, "10 kg"},    {9.99, WeightUnit::kg, "10 kg"},
    {0.05, WeightUnit::kg, "0.1 kg"},   {0.04, WeightUnit::kg, "0 kg"},
    {10.4, WeightUnit::kg, "10 kg"},    {10.5, WeightUnit::kg, "11 kg"},
    {12.49, WeightUnit::kg, "12 kg"},   {12.5, WeightUnit::kg, "13 kg"},
    {27, WeightUnit::kg, "27 kg"},      {5.4, WeightUnit::lb, "12 lb"},
    {27, WeightUnit::lb, "60 lb"},      {1.134, WeightUnit::lb, "3 lb"},
    {1.1339, WeightUnit::lb, "2 lb"},   {nan, WeightUnit::kg, "\u2014 kg"},
    {inf, WeightUnit::lb, "\u2014 lb"},
};

// Runs the weight texts under a given process locale (C and C++), restoring "C" afterwards.
class WeightTextUnderLocale : public testing::TestWithParam<const char*> {
protected:
    // Both the C locale and the C++ global locale are switched because a formatter could read
    // either one. A missing locale fails the test rather than skipping it.
    void SetUp() override {
        if (!std::setlocale(LC_ALL, GetParam()))
            FAIL() << "locale " << GetParam() << " is not available; generate it with "
                   << "`localedef -i de_DE -f UTF-8 de_DE.UTF-8`";
        try {
            std::locale::global(std::locale(GetParam()));
        } catch (const std::runtime_error&) {
            FAIL() << "C++ locale " << GetParam() << " is not available";
        }
    }
    // Both locales go back to the defaults so later tests in the same process see the usual
    // separator.
    void TearDown() override {
        std::setlocale(LC_ALL, "C");
        std::locale::global(std::locale::classic());
    }
};

TEST_P(WeightTextUnderLocale, WeightTextsUseAPointAndRoundHalfAwayFromZero) {
    if (std::string(GetParam()) != "C") {
        // Make sure the locale really would turn "." into ",", or this run proves nothing.
        ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    }
    for (const auto& c : weightTexts) {
        SCOPED_TRACE(testing::Message() << c.kg << " " << rawValue(c.unit));
        EXPECT_EQ(displayWeight(c.kg, c.unit), c.text);
    }
}

// Parameter names may hold only letters, digits and underscores, so "de_DE.UTF-8" is named
// "de_DE".
INSTANTIATE_TEST_SUITE_P(LoadModel, WeightTextUnderLocale, testing::Values("C", "de_DE.UTF-8"),
                         [](const auto& info) { return std::string(info.param) == "C" ? "C" : "de_DE"; });

}  // namespace
}  // namespace ostrel
