#pragma once
#include <optional>
#include <string>

namespace ostrel {

// The try-it and done pages' figures, always in kilograms whatever unit the user chose.
namespace OnboardingReadouts {

// The load as a bare number ("15", "9.5"), "—" without a reading.
std::string loadNumber(std::optional<double> kg);
// The lean line under it, only with both a load and a tilt: the object the load compares to and the lean.
std::optional<std::string> leanLine(std::optional<double> kg, std::optional<int> tiltDeg);
// The upright load at zero tilt as a bare number: every user's baseline, 5.4.
std::string uprightLoad();

}  // namespace OnboardingReadouts
}  // namespace ostrel
