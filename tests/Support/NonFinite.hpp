#pragma once
#include <limits>

// The non-finite values the readers and rules must refuse, named once for every test.
namespace ostrel::test {

inline constexpr double nan = std::numeric_limits<double>::quiet_NaN();
inline constexpr double inf = std::numeric_limits<double>::infinity();
// The same in single precision, as the posture model writes its outputs.
inline constexpr float nanFloat = std::numeric_limits<float>::quiet_NaN();
inline constexpr float infFloat = std::numeric_limits<float>::infinity();

}  // namespace ostrel::test
