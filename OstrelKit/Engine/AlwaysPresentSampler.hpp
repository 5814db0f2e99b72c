#pragma once
#include <optional>

#include "Engine/CaptureDevice.hpp"

namespace ostrel {

// A presence sampler without a detector: it always sees a person, at most once every
// minIntervalS seconds of frame capture time. The frame's pixels are not looked at.
class AlwaysPresentSampler final : public PresenceSampling {
public:
    static constexpr double minIntervalS = 2.0;
    static constexpr double confidence = 0.95;

    // Nothing when the frame was captured less than minIntervalS after the last sample (or before
    // it); otherwise a face seen with confidence 0.95 at the frame's capture time.
    std::optional<PresenceSample> sample(const ModelInputFrame& frame) override;

private:
    std::optional<Instant> lastSampleAt_;
};

}  // namespace ostrel
