#pragma once
#include <string>

#include "Domain/Calibration.hpp"
#include "Foundation/Result.hpp"

namespace ostrel {

// The calibration probe's one-line rendering of a result, written after "OSTREL_PROBE_RESULT: ":
// "success " and the profile as the calibration file stores it (compact JSON), or "failure " and the case name
// ("failure tooDark").
std::string renderCalibrationResult(const Result<CalibrationProfile, CalibrationFailure>& result);

}  // namespace ostrel
