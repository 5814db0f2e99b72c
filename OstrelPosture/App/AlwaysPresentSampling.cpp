/*
 * Builds a new sample per frame, stamped with that frame's capture time, storing nothing between
 * calls.
 */
#include "App/AlwaysPresentSampling.hpp"

namespace ostrel {

std::optional<PresenceSample> AlwaysPresentSampling::sample(const ModelInputFrame& frame) {
    return PresenceSample{
        .present = true, .kind = PresenceDetectorKind::face, .confidence = confidence, .sampledAt = frame.capturedAt};
}

}  // namespace ostrel
