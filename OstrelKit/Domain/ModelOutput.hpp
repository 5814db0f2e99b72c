#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "Foundation/Time.hpp"

namespace ostrel {

// One image: `width` x `height` pixels, three bytes each (red, green, blue), row after row.
struct FrameBuffer {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb{};

    bool operator==(const FrameBuffer&) const = default;
};

// One camera frame on its way into the model, with the moment the camera took it.
struct ModelInputFrame {
    FrameBuffer rgb{};
    Instant capturedAt{};

    bool operator==(const ModelInputFrame&) const = default;
};

// Whether a block of the model's angle outputs may be used.
enum class ReferenceStatus { unavailable, lowConfidence, ok };

// The class with the highest of three scores (unavailable, lowConfidence, ok); ties go to the
// earlier class and a NaN never wins against a number, so three NaNs give `unavailable`.
ReferenceStatus referenceStatusFromScores(float unavailableScore, float lowConfidenceScore, float okScore);

// The decoded output of one inference: twenty slots in a fixed order.
struct ModelOutput {
    static constexpr std::size_t slotCount = 20;
    // The model's window is full at this many frames; fewer means it is still filling.
    static constexpr int fullWindowFrames = 16;

    double headPitchDeg = 0;
    double headYawDeg = 0;
    double headRollDeg = 0;
    double torsoPitchDeg = 0;
    double torsoYawProxyDeg = 0;
    double torsoRollProxyDeg = 0;
    double neckForwardDeg = 0;
    double shoulderElev = 0;
    double htPitchDeg = 0;
    double htYawDeg = 0;
    double htRollDeg = 0;
    double trackingQuality = 0;
    double teacherUncertainty = 0;
    ReferenceStatus rotationReference = ReferenceStatus::unavailable;
    ReferenceStatus rollReference = ReferenceStatus::unavailable;
    int framesInWindow = 0;
    Instant timestamp{};

    // Whether every angle a posture frame is made of is a finite number: the neck angle, the head
    // tracker's pitch and shoulder elevation, and its yaw and roll where their reference is ok (only
    // then are they read).
    bool frameAnglesFinite() const;

    // Decodes exactly `slotCount` slots; anything else, or a frame count (slot 19) that is not a
    // finite number within the integer range, gives nothing.
    static std::optional<ModelOutput> fromSlots(std::span<const float> slots, Instant timestamp);

    bool operator==(const ModelOutput&) const = default;
};

}  // namespace ostrel
