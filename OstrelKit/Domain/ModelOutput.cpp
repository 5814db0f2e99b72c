/*
 * Decodes the model's flat twenty-float output into a ModelOutput. Slots 0–12 are copied into the
 * number fields through a member-pointer table, slots 13–15 and 16–18 are score triples turned
 * into the rotation and roll reference statuses, and slot 19 is the frame count of the window.
 * fromSlots rejects the whole output on a wrong slot count or a frame count that does not convert.
 */
#include "Domain/ModelOutput.hpp"

#include <array>
#include <cmath>
#include <limits>

#include "Foundation/Numbers.hpp"

namespace ostrel {

ReferenceStatus referenceStatusFromScores(float unavailableScore, float lowConfidenceScore, float okScore) {
    // Only the first score is mapped away from NaN; a NaN in b or c loses every < comparison.
    const double a = std::isnan(unavailableScore) ? -std::numeric_limits<double>::infinity() : unavailableScore;
    const double b = lowConfidenceScore;
    const double c = okScore;
    // Written as "not less than" so that a NaN challenger never takes the lead.
    auto leader = ReferenceStatus::unavailable;
    double leaderScore = a;
    // Strict <, so equal scores keep the earlier class. Example: a NaN (−inf), b 0.2, c NaN gives
    // lowConfidence.
    if (a < b) {
        leader = ReferenceStatus::lowConfidence;
        leaderScore = b;
    }
    if (leaderScore < c) return ReferenceStatus::ok;
    return leader;
}

namespace {

// The number fields in the order of their slots, from slot 0.
constexpr std::array<double ModelOutput::*, 13> numberSlots{
    &ModelOutput::headPitchDeg,       &ModelOutput::headYawDeg,       &ModelOutput::headRollDeg,
    &ModelOutput::torsoPitchDeg,      &ModelOutput::torsoYawProxyDeg, &ModelOutput::torsoRollProxyDeg,
    &ModelOutput::neckForwardDeg,     &ModelOutput::shoulderElev,     &ModelOutput::htPitchDeg,
    &ModelOutput::htYawDeg,           &ModelOutput::htRollDeg,        &ModelOutput::trackingQuality,
    &ModelOutput::teacherUncertainty,
};

}  // namespace

bool ModelOutput::frameAnglesFinite() const {
    // Yaw and roll must be finite only when their reference is ok.
    return std::isfinite(neckForwardDeg) && std::isfinite(htPitchDeg) && std::isfinite(shoulderElev) &&
           (rotationReference != ReferenceStatus::ok || std::isfinite(htYawDeg)) &&
           (rollReference != ReferenceStatus::ok || std::isfinite(htRollDeg));
}

std::optional<ModelOutput> ModelOutput::fromSlots(std::span<const float> slots, Instant timestamp) {
    if (slots.size() != slotCount) return std::nullopt;
    // Checked before any field is filled, so a bad count discards the whole output.
    auto framesInWindow = checkedTrunc<int>(slots[19]);
    if (!framesInWindow) return std::nullopt;
    ModelOutput out;
    // The table order must match the slot order, or every field shifts.
    for (std::size_t slot = 0; slot < numberSlots.size(); ++slot) out.*numberSlots[slot] = slots[slot];
    out.rotationReference = referenceStatusFromScores(slots[13], slots[14], slots[15]);
    out.rollReference = referenceStatusFromScores(slots[16], slots[17], slots[18]);
    out.framesInWindow = *framesInWindow;
    out.timestamp = timestamp;
    return out;
}

}  // namespace ostrel
