/*
 * Checks how a calibration outcome is rendered as a single text line: a profile becomes "success"
 * followed by its serialized JSON, and a failure becomes "failure" followed by the failure's name.
 */
#include "App/CalibrationProbe.hpp"

#include <gtest/gtest.h>

namespace ostrel {
namespace {

TEST(CalibrationProbeTest, ResultIsOneLineNamingTheOutcome) {
    const CalibrationProfile profile{.source = BaselineSource::explicit_,
                                     .baselineNfDeg = 6.5,
                                     .baselineTorsoPitchDeg = -12,
                                     .slouch = std::nullopt,
                                     .calibratedAt = instantFromUnixSeconds(1'772'442'000),
                                     .cameraID = "default"};
    const std::string success = renderCalibrationResult(profile);
    // The expected text is built from the profile's own JSON, so it holds whatever field order the
    // serializer produces; the next checks pin the single line and the 6.5 baseline as written.
    EXPECT_EQ(success, "success " + OstrelJSON::serialize(profile.toJson()).value());
    EXPECT_EQ(success.find('\n'), std::string::npos);
    EXPECT_NE(success.find("\"baseline_nf_deg\":6.5"), std::string::npos);

    EXPECT_EQ(renderCalibrationResult(failure(CalibrationFailure::tooDark)), "failure tooDark");
    EXPECT_EQ(renderCalibrationResult(failure(CalibrationFailure::cameraBusy)), "failure cameraBusy");
}

}  // namespace
}  // namespace ostrel
