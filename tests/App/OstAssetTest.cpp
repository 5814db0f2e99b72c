/*
 * Tests the posture figure assets. It checks how a tilt in degrees maps to one of six pose names
 * in 5-degree steps, and that each rendered pose keeps a transparent background and the requested
 * size, with the head further forward as the tilt grows. Non-finite tilts give no name and a null
 * image.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "DesignSystem/OstAsset.hpp"

namespace ostrel {
namespace {

// The cases show rounding to the nearest 5° with halves going up (2.5 → pose_05, 7.5 → pose_10).
// Tilts below 0 clamp to pose_00, tilts above 25 clamp to pose_25, and NaN or ±infinity give no
// name.
TEST(OstAssetTest, TiltPicksTheNearestPoseStep) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    const std::pair<double, std::optional<std::string>> cases[] = {
        {0, "pose_00"},      {2.4, "pose_00"},    {2.5, "pose_05"},    {7.4, "pose_05"},
        {7.5, "pose_10"},    {12.5, "pose_15"},   {17.6, "pose_20"},   {22.5, "pose_25"},
        {40, "pose_25"},     {1e308, "pose_25"},  {-2.5, "pose_00"},   {-3, "pose_00"},
        {-1e308, "pose_00"}, {nan, std::nullopt}, {inf, std::nullopt}, {-inf, std::nullopt},
    };
    for (const auto& [tiltDeg, expected] : cases) {
        SCOPED_TRACE(tiltDeg);
        EXPECT_EQ(OstAsset::poseName(tiltDeg), expected);
    }
}

// The mean x of the figure's dark pixels in the top half: where the head is.
double headCentreX(const QImage& image) {
    double sum = 0;
    int count = 0;
    for (int y = 0; y < image.height() / 2; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Only opaque (alpha over 200) and dark (lightness under 90) pixels count as the
            // figure, so antialiased edges and the transparent background are left out.
            if (c.alpha() > 200 && c.lightness() < 90) {
                sum += x;
                ++count;
            }
        }
    }
    // -1 marks an image with no such pixel. It equals the starting previousX, so a blank pose
    // fails the strictly-greater check.
    return count ? sum / count : -1;
}

TEST(OstAssetTest, SixEmbeddedPosesLeanFurtherForward) {
    double previousX = -1;
    for (double tiltDeg : {0.0, 5.0, 10.0, 15.0, 20.0, 25.0}) {
        SCOPED_TRACE(tiltDeg);
        const QImage image = OstAsset::pose(tiltDeg, QSizeF(74, 84));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(74, 84));
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << "the background stays transparent";
        const double x = headCentreX(image);
        EXPECT_GT(x, previousX) << "the head moves forward with the tilt";
        previousX = x;
    }
    EXPECT_TRUE(OstAsset::pose(std::nan(""), QSizeF(74, 84)).isNull());
    // A scale factor of 2 doubles the pixel size, so 74 × 84 becomes 148 × 168.
    EXPECT_EQ(OstAsset::pose(12, QSizeF(74, 84), 2.0).size(), QSize(148, 168));
}

}  // namespace
}  // namespace ostrel
