#pragma once
#include <limits>

// The non-finite values the readers and rules must refuse, named once for every test.
namespace ostrel::test {

inline constexpr double nan = std::numeric_limits<double>::quiet_NaN();
inline constexpr double inf = std::numeric_limits<double>::infinity();

}  // namespace ostrel::test
