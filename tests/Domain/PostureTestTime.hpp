#pragma once
#include "Foundation/Time.hpp"

namespace ostrel::test {

// A fixed moment (2026-01-01T00:00:00Z) that the posture tests count their seconds from.
inline const Instant kPostureT0 = instantFromUnixSeconds(1'767'225'600);

// kPostureT0 moved by `seconds` (negative for earlier moments).
inline Instant atS(double seconds) {
    return addSeconds(kPostureT0, seconds);
}

}  // namespace ostrel::test
