#pragma once
#include <optional>
#include <string>

#include "Domain/PostureFrame.hpp"
#include "Domain/Settings.hpp"
#include "Engine/EngineUpdate.hpp"

namespace ostrel {

// What the status item shows for one engine update: the number beside the glyph and the state that tints it.
struct MenuBarPresentation {
    std::optional<std::string> numberText;  // already formatted, without unit; none shows no number
    PostureState state = PostureState::unknown;

    // The look before any engine update: no number, neutral state.
    static MenuBarPresentation neutral() { return {}; }

    // Pure. A live-load display keeps `lastKnown`'s number, in the neutral state, whenever no fresh known frame is
    // shown; the fatigue display always shows the current index, rounded half away from zero.
    static MenuBarPresentation derive(const EngineUpdate& update, MenuNumber number, WeightUnit unit,
                                      const std::optional<MenuBarPresentation>& lastKnown);

    bool operator==(const MenuBarPresentation&) const = default;
};

// The item's spoken label, such as "Ostrel Posture, fatigue 42, watch zone"; `number` names the number shown.
std::string accessibilityLabel(const MenuBarPresentation& presentation, MenuNumber number);

}  // namespace ostrel
