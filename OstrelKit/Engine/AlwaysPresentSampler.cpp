/*
 * Reports a face with fixed confidence, at most once per minIntervalS of frame capture time,
 * without looking at the pixels.
 */
#include "Engine/AlwaysPresentSampler.hpp"

namespace ostrel {

std::optional<PresenceSample> AlwaysPresentSampler::sample(const ModelInputFrame& frame) {
    if (lastSampleAt_ && secondsBetween(*lastSampleAt_, frame.capturedAt) < minIntervalS) return std::nullopt;
    lastSampleAt_ = frame.capturedAt;
    return PresenceSample{
        .present = true, .kind = PresenceDetectorKind::face, .confidence = confidence, .sampledAt = frame.capturedAt};
}

}  // namespace ostrel
