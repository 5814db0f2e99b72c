/*
 * Checks the calibration profile: its personal load threshold, its JSON form with snake_case keys,
 * and decoding that rejects incomplete input. It also covers the auto-baseline pool of windows as
 * a JSON array, detectContextMismatch between stored and current camera and display identifiers,
 * and the raw string names of the calibration enumerations. Encoding goes through toJson and
 * serialize, and decoding goes through json::decode with a fromJson function, so each round trip
 * checks both directions together.
 */
#include "Domain/Calibration.hpp"

#include <gtest/gtest.h>

#include "Domain/LoadModel.hpp"
#include "PostureTestTime.hpp"

namespace ostrel {
namespace {

using test::atS;
namespace json = OstrelJSON;

// Builds an explicit profile with baseline 10 and torso pitch −3; the slouch sample exists only
// when an angle is given, and it is captured 300 s after calibration.
CalibrationProfile profile(std::optional<double> slouchDeg, double baselineDeg = 10) {
    CalibrationProfile p;
    p.source = BaselineSource::explicit_;
    p.baselineNfDeg = baselineDeg;
    p.baselineTorsoPitchDeg = -3;
    if (slouchDeg) p.slouch = SlouchSample{*slouchDeg, atS(300)};
    p.calibratedAt = atS(0);
    p.cameraID = "default";
    return p;
}

// Unwraps the serialize result into its text.
std::string encoded(const json::Json& value) {
    return json::serialize(value).value();
}

TEST(CalibrationTest, ThresholdLiesEightyPercentTowardsTheSlouchWithinTwelveToTwenty) {
    struct Case {
        std::optional<double> slouchDeg;
        double expectedKg;
    };
    // The expected loads are kgForTilt of 80% of the slouch angle above the baseline, clamped to
    // 12..20 kg: (30 − 10) × 0.8 = 16, (40 − 10) × 0.8 = 24 and (90 − 10) × 0.8 = 64. No slouch,
    // or a slouch at or below the baseline, gives the 12 kg floor.
    const Case cases[] = {
        {std::nullopt, 12},
        {30, kgForTilt(16)},  // 12.4 kg
        {40, kgForTilt(24)},  // 15.6 kg
        {90, 20},             // kgForTilt(64) = 27, capped
        {5, 12},              // below the baseline
        {10, 12},             // at the baseline
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slouchDeg.value_or(-1));
        EXPECT_DOUBLE_EQ(profile(c.slouchDeg).personalThresholdKg(), c.expectedKg);
    }
    // Pins the actual kilograms with a tolerance, since the table only compares against kgForTilt
    // itself.
    EXPECT_NEAR(profile(30).personalThresholdKg(), 12.4, 1e-9);
    EXPECT_NEAR(profile(40).personalThresholdKg(), 15.6, 1e-9);
}

TEST(CalibrationTest, ProfileIsStoredWithSnakeCaseKeys) {
    // Keys come out in alphabetical order with no spaces, and the slouch object is omitted when
    // there is no sample, as the second case shows.
    EXPECT_EQ(
        encoded(profile(30).toJson()),
        R"({"baseline_nf_deg":10,"baseline_torso_pitch_deg":-3,"calibrated_at":"2026-01-01T00:00:00Z",)"
        R"("camera_id":"default","slouch":{"captured_at":"2026-01-01T00:05:00Z","nf_deg":30},"source":"explicit"})");
    CalibrationProfile automatic = profile(std::nullopt);
    automatic.source = BaselineSource::auto_;
    // 12.25 is exact in binary, so it prints without rounding.
    automatic.baselineNfDeg = 12.25;
    EXPECT_EQ(encoded(automatic.toJson()),
              R"({"baseline_nf_deg":12.25,"baseline_torso_pitch_deg":-3,"calibrated_at":"2026-01-01T00:00:00Z",)"
              R"("camera_id":"default","source":"auto"})");
}

TEST(CalibrationTest, ProfileReadsBackWhatWasWritten) {
    // Covers the profile both with and without a slouch and requires full equality after decoding.
    for (const auto& p : {profile(30), profile(std::nullopt)}) {
        auto back = json::decode<CalibrationProfile>(encoded(p.toJson()), CalibrationProfile::fromJson);
        ASSERT_TRUE(back);
        EXPECT_EQ(back.value(), p);
    }
}

TEST(CalibrationTest, ProfileWithoutARequiredKeyOrWithAnUnknownSourceDoesNotDecode) {
    const std::string base =
        R"("baseline_nf_deg":10,"baseline_torso_pitch_deg":-3,"calibrated_at":"2026-01-01T00:00:00Z")";
    auto decode = [](const std::string& text) {
        return json::decode<CalibrationProfile>(text, CalibrationProfile::fromJson);
    };
    // camera_id and source are required, source must match its raw name exactly including case, a
    // slouch object needs its captured_at as well, and the top level must be an object.
    EXPECT_TRUE(decode("{" + base + R"(,"camera_id":"c","source":"auto"})"));
    EXPECT_FALSE(decode("{" + base + R"(,"source":"auto"})"));
    EXPECT_FALSE(decode("{" + base + R"(,"camera_id":"c"})"));
    EXPECT_FALSE(decode("{" + base + R"(,"camera_id":"c","source":"Auto"})"));
    EXPECT_FALSE(decode("{" + base + R"(,"camera_id":"c","source":"auto","slouch":{"nf_deg":3}})"));
    EXPECT_FALSE(decode("[]"));
}

TEST(CalibrationTest, PoolIsOneArrayOfWindowsInTheirOrder) {
    // Pool order is kept as given, even though the first window ended later than the second.
    const std::vector<BaselineWindow> pool{{12.25, -4, "default", atS(60)}, {11, 2.5, "other", atS(0)}};
    const std::string text = encoded(autoPoolToJson(pool));
    EXPECT_EQ(
        text,
        R"([{"camera_id":"default","ended_at":"2026-01-01T00:01:00Z","median_nf":12.25,"median_torso_pitch_deg":-4},)"
        R"({"camera_id":"other","ended_at":"2026-01-01T00:00:00Z","median_nf":11,"median_torso_pitch_deg":2.5}])");
    auto back = json::decode<std::vector<BaselineWindow>>(text, autoPoolFromJson);
    ASSERT_TRUE(back);
    EXPECT_EQ(back.value(), pool);

    // An empty pool is an empty array, while a bare object or a window missing keys fails to
    // decode.
    EXPECT_EQ(encoded(autoPoolToJson({})), "[]");
    EXPECT_FALSE((json::decode<std::vector<BaselineWindow>>("{}", autoPoolFromJson)));
    EXPECT_FALSE((json::decode<std::vector<BaselineWindow>>(R"([{"median_nf":1}])", autoPoolFromJson)));
}

TEST(CalibrationTest, ContextMismatchComparesCameraFirstAndIgnoresAbsentValues) {
    struct Case {
        std::optional<std::string> camera, display, currentCamera, currentDisplay;
        std::optional<ContextMismatch> expected;
    };
    const auto none = std::nullopt;
    // Camera is compared first, and only when both sides have one; a camera mismatch wins even
    // when the display differs too. Displays are compared only when both are present, and
    // identifiers compare case-sensitively, so "a" and "A" differ.
    const Case cases[] = {
        {"A", none, "B", none, ContextMismatch::cameraChanged},
        {"A", "D1", "A", "D2", ContextMismatch::displayChanged},
        {none, "D1", "B", "D2", ContextMismatch::displayChanged},
        {"A", "D1", none, "D2", ContextMismatch::displayChanged},
        {"A", none, "A", "D2", none},
        {"A", "D1", "B", "D2", ContextMismatch::cameraChanged},
        {"A", "D1", "A", "D1", none},
        {"a", none, "A", none, ContextMismatch::cameraChanged},
        {none, none, none, none, none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.camera.value_or("-") << " " << c.display.value_or("-") << " -> "
                                        << c.currentCamera.value_or("-") << " " << c.currentDisplay.value_or("-"));
        EXPECT_EQ(detectContextMismatch(c.camera, c.display, c.currentCamera, c.currentDisplay), c.expected);
    }
}

TEST(CalibrationTest, EnumerationsTravelByTheirNames) {
    // The trailing underscores avoid the C++ keywords explicit and auto, and the raw names drop
    // them.
    EXPECT_EQ(rawValue(BaselineSource::explicit_), "explicit");
    EXPECT_EQ(fromRaw<BaselineSource>("auto"), BaselineSource::auto_);
    EXPECT_EQ(rawValue(ContextMismatch::displayChanged), "displayChanged");
    EXPECT_EQ(rawValue(CalibrationFailure::outOfFrame), "outOfFrame");
}

}  // namespace
}  // namespace ostrel
