/*
 * Turns a block's reference status into a gated angle and a load zone into the display state, and
 * reads timestamp, presence and state from a posture frame whichever of its two cases it holds.
 */
#include "Domain/PostureFrame.hpp"

#include "Foundation/Result.hpp"

namespace ostrel {

GatedAngle GatedAngle::gate(ReferenceStatus status, double deg) {
    switch (status) {
        case ReferenceStatus::ok:
            return {Valid{deg}};
        case ReferenceStatus::lowConfidence:
            return {LowConfidence{}};
        // The unavailable case breaks out so that the trailing return also covers any status value
        // outside the three named cases.
        case ReferenceStatus::unavailable:
            break;
    }
    return {Unavailable{}};
}

PostureState postureState(Zone zone) {
    switch (zone) {
        case Zone::good:
            return PostureState::good;
        case Zone::watch:
            return PostureState::watch;
        case Zone::heavy:
            break;
    }
    return PostureState::heavy;
}

Instant PostureFrame::timestamp() const {
    return std::visit([](const auto& frame) { return frame.timestamp; }, value);
}

bool PostureFrame::presence() const {
    return std::visit([](const auto& frame) { return frame.presence; }, value);
}

// The reason of an unknown frame is dropped here, so every unknown frame shows as unknown; for
// example, a known frame in zone watch gives watch.
PostureState PostureFrame::state() const {
    return std::visit(overloaded{
                          [](const DerivedFrame& known) { return postureState(known.zone); },
                          [](const UnknownFrame&) { return PostureState::unknown; },
                      },
                      value);
}

}  // namespace ostrel
