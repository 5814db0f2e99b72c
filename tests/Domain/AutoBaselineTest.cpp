#include "Domain/AutoBaseline.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "PostureTestTime.hpp"

namespace ostrel {
namespace {

using test::atS;

constexpr double kNowS = 10 * 86'400.0;
constexpr double kPoolAgeS = 259'200;

// `count` windows of camera "default" ending one minute apart up to `lastEndS`, with medianNf 1, 2, ...
// and torso pitch 101, 102, ... handed over in shuffled order.
std::vector<BaselineWindow> windows(int count, double lastEndS = kNowS, double stepS = 60) {
    std::vector<BaselineWindow> out;
    for (int i = 0; i < count; ++i)
        out.push_back({i + 1.0, 101.0 + i, "default", atS(lastEndS - (count - 1 - i) * stepS)});
    std::shuffle(out.begin(), out.end(), std::mt19937(7));
    return out;
}

TEST(AutoBaselineTest, PercentileTakesTheNearestRank) {
    for (double p : {0.0, 15.0, 50.0, 85.0, 100.0}) EXPECT_EQ(percentile({4}, p), 4) << p;
    const std::vector<double> ten{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(percentile(ten, 15), 2);
    EXPECT_EQ(percentile(ten, 85), 9);
    EXPECT_EQ(percentile(ten, 50), 5);
    EXPECT_EQ(percentile(ten, 100), 10);
    EXPECT_EQ(percentile(ten, 0), 1);
}

TEST(AutoBaselineTest, ThirtyWindowsGiveAnAutomaticProfileFromTheirPercentiles) {
    auto profile = deriveAutoBaseline(windows(30), "default", atS(kNowS), Tuning::defaults());
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->source, BaselineSource::auto_);
    EXPECT_EQ(profile->baselineNfDeg, 5);                        // 5th smallest
    EXPECT_EQ(profile->slouch, (SlouchSample{26, atS(kNowS)}));  // 26th smallest, captured now
    EXPECT_EQ(profile->baselineTorsoPitchDeg, 115);              // 15th smallest torso pitch
    EXPECT_EQ(profile->calibratedAt, atS(kNowS));
    EXPECT_EQ(profile->cameraID, "default");
}

TEST(AutoBaselineTest, TooFewOrTooCloselySpacedWindowsGiveNothing) {
    EXPECT_FALSE(deriveAutoBaseline(windows(29, kNowS, 3600), "default", atS(kNowS), Tuning::defaults()));
    // 30 windows all within 19 minutes.
    EXPECT_FALSE(deriveAutoBaseline(windows(30, kNowS, 19 * 60.0 / 29), "default", atS(kNowS), Tuning::defaults()));
    // Exactly 20 minutes from the earliest to the latest end is enough.
    EXPECT_TRUE(
        deriveAutoBaseline(windows(30, kNowS, 20 * 60.0 / 29.0 + 1e-6), "default", atS(kNowS), Tuning::defaults()));
    auto exact = windows(29, kNowS, 1);
    exact.push_back({0.5, 100, "default", atS(kNowS - 1200)});
    EXPECT_TRUE(deriveAutoBaseline(exact, "default", atS(kNowS), Tuning::defaults()));
}

TEST(AutoBaselineTest, OnlyWindowsOfTheCameraFromTheLastThreeDaysCount) {
    auto pool = windows(29);
    // Exactly three days old counts.
    pool.push_back({50, 150, "default", atS(kNowS - kPoolAgeS)});
    auto profile = deriveAutoBaseline(pool, "default", atS(kNowS), Tuning::defaults());
    ASSERT_TRUE(profile);

    pool.back().endedAt = atS(kNowS - kPoolAgeS - 0.001);
    EXPECT_FALSE(deriveAutoBaseline(pool, "default", atS(kNowS), Tuning::defaults()));
    pool.back().endedAt = atS(kNowS + 1);  // from the future
    EXPECT_FALSE(deriveAutoBaseline(pool, "default", atS(kNowS), Tuning::defaults()));

    // Windows of another camera are ignored even when they alone would do.
    auto others = windows(40);
    for (auto& w : others) w.cameraID = "other";
    EXPECT_FALSE(deriveAutoBaseline(others, "default", atS(kNowS), Tuning::defaults()));
    EXPECT_TRUE(deriveAutoBaseline(others, "other", atS(kNowS), Tuning::defaults()));
}

TEST(AutoBaselineTest, OlderAndForeignWindowsDoNotShiftThePercentiles) {
    auto pool = windows(30);
    pool.push_back({-100, -100, "default", atS(kNowS - kPoolAgeS - 60)});
    pool.push_back({-100, -100, "other", atS(kNowS)});
    auto profile = deriveAutoBaseline(pool, "default", atS(kNowS), Tuning::defaults());
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->baselineNfDeg, 5);
    EXPECT_EQ(profile->baselineTorsoPitchDeg, 115);
}

}  // namespace
}  // namespace ostrel
