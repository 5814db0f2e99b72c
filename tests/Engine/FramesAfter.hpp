#pragma once
#include "Domain/ModelOutput.hpp"
#include "Foundation/Time.hpp"

namespace ostrel::test {

// The instant the engine tests' captures start at (1 January 2026, 00:00 UTC).
inline const Instant captureStart = instantFromUnixSeconds(1'767'225'600);

// An empty 384x288 frame captured `offsetS` seconds after the start.
inline ModelInputFrame frameAfter(double offsetS) {
    return {FrameBuffer{384, 288, {}}, addSeconds(captureStart, offsetS)};
}

}  // namespace ostrel::test
