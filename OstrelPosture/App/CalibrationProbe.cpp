#include "App/CalibrationProbe.hpp"

#include "Foundation/OstrelJSON.hpp"

namespace ostrel {

std::string renderCalibrationResult(const Result<CalibrationProfile, CalibrationFailure>& result) {
    if (!result.ok()) return "failure " + std::string(rawValue(result.error()));
    auto profile = OstrelJSON::serialize(result.value().toJson());
    // A profile the coder refuses (a number that is not finite) still names the outcome.
    return profile ? "success " + profile.value() : std::string("success (profile not encodable)");
}

}  // namespace ostrel
