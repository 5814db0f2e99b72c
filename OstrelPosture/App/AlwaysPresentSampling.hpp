#pragma once
#include <optional>

#include "Engine/CaptureDevice.hpp"

namespace ostrel {

// The presence sampler of end-to-end runs: a face seen with confidence 0.95 at the frame's capture time, for every
// frame and without any rate limit, so a simulated run never goes away. Keeps no state.
class AlwaysPresentSampling final : public PresenceSampling {
public:
    static constexpr double confidence = 0.95;

    std::optional<PresenceSample> sample(const ModelInputFrame& frame) override;
};

}  // namespace ostrel
