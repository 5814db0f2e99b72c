#pragma once
#include <array>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>

#include "Domain/LoadModel.hpp"
#include "Domain/ModelOutput.hpp"
#include "Foundation/RawNames.hpp"
#include "Foundation/Time.hpp"

// One frame's posture result as the rest of the engine reads it: known with its load, or unknown
// with the reason why.
namespace ostrel {

enum class LeanDirection { left, right };

// The posture patterns seen in one frame.
struct DetectedPatterns {
    bool forwardHead = false;
    std::optional<LeanDirection> lean{};
    bool shoulderTilt = false;

    bool operator==(const DetectedPatterns&) const = default;
};

// An angle of the model together with whether it may be used.
struct GatedAngle {
    struct Valid {
        double deg;
        bool operator==(const Valid&) const = default;
    };
    struct LowConfidence {
        bool operator==(const LowConfidence&) const = default;
    };
    struct Unavailable {
        bool operator==(const Unavailable&) const = default;
    };

    std::variant<Valid, LowConfidence, Unavailable> value;

    // The angle as its block's reference status allows: ok -> valid, otherwise the status itself.
    static GatedAngle gate(ReferenceStatus status, double deg);

    bool operator==(const GatedAngle&) const = default;
};

// A usable posture result.
struct DerivedFrame {
    double tiltDeg = 0;  // past the user's baseline, 0...60
    double loadKg = 0;   // kgForTilt(tiltDeg)
    Zone zone = Zone::good;
    double htPitchDeg = 0;
    GatedAngle htYaw{GatedAngle::Unavailable{}};
    GatedAngle htRoll{GatedAngle::Unavailable{}};
    double shoulderElev = 0;
    DetectedPatterns patterns{};
    double confidence = 0;  // fused, 0...1
    bool presence = true;
    Instant timestamp{};

    bool operator==(const DerivedFrame&) const = default;
};

enum class UnknownReason { lowConfidence, ringUnderfilled, briefAbsence };

template <>
struct RawNames<UnknownReason> {
    static constexpr std::array<std::pair<UnknownReason, std::string_view>, 3> table{{
        {UnknownReason::lowConfidence, "lowConfidence"},
        {UnknownReason::ringUnderfilled, "ringUnderfilled"},
        {UnknownReason::briefAbsence, "briefAbsence"},
    }};
};

// No usable posture, with the reason.
struct UnknownFrame {
    UnknownReason reason = UnknownReason::lowConfidence;
    double confidence = 0;  // fused, 0...1; 0 when nobody is present
    bool presence = false;
    Instant timestamp{};

    bool operator==(const UnknownFrame&) const = default;
};

// The one value the interface colours by.
enum class PostureState { good, watch, heavy, unknown };

// Written as text by its case name.
template <>
struct RawNames<PostureState> {
    static constexpr std::array<std::pair<PostureState, std::string_view>, 4> table{{
        {PostureState::good, "good"},
        {PostureState::watch, "watch"},
        {PostureState::heavy, "heavy"},
        {PostureState::unknown, "unknown"},
    }};
};

PostureState postureState(Zone zone);

// Known (a DerivedFrame) or unknown (an UnknownFrame).
struct PostureFrame {
    std::variant<DerivedFrame, UnknownFrame> value{};

    Instant timestamp() const;
    bool presence() const;
    // A known frame's zone as a state; `unknown` for an unknown frame.
    PostureState state() const;

    bool isKnown() const { return std::holds_alternative<DerivedFrame>(value); }
    const DerivedFrame* known() const { return std::get_if<DerivedFrame>(&value); }
    const UnknownFrame* unknown() const { return std::get_if<UnknownFrame>(&value); }

    bool operator==(const PostureFrame&) const = default;
};

}  // namespace ostrel
