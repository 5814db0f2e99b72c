/*
 * Turns one engine update into what the status item shows. derive takes the number text and the
 * tint state from the run state, the update's displayed frame and the chosen number kind, and for
 * the live load falls back to the previous presentation's number. accessibilityLabel then spells
 * that result out as the item's spoken label.
 */
#include "MenuBar/MenuBarPresentation.hpp"

#include <fmt/format.h>

#include "Domain/LoadModel.hpp"
#include "Foundation/Numbers.hpp"

namespace ostrel {
namespace {

std::optional<std::string> fatigueText(const FatigueState& fatigue) {
    const auto rounded = checkedRound(fatigue.fatigue);
    // When checkedRound gives no value, the fatigue display shows no number rather than a made-up
    // one.
    if (!rounded) return std::nullopt;
    return fmt::format("{}", *rounded);
}

// The number the item showed last; none when it showed none or nothing was shown yet.
std::optional<std::string> keptNumber(const std::optional<MenuBarPresentation>& lastKnown) {
    return lastKnown ? lastKnown->numberText : std::nullopt;
}

// A live (watching) run state: the shown frame decides the state.
bool isLive(const RunState& state) {
    return state.is<RunState::Monitoring>() || state.is<RunState::LowPower>();
}

}  // namespace

MenuBarPresentation MenuBarPresentation::derive(const EngineUpdate& update, MenuNumber number, WeightUnit unit,
                                                const std::optional<MenuBarPresentation>& lastKnown) {
    // An uncalibrated run wins over everything, even a kept number: the item returns to the empty,
    // unknown look.
    if (update.runState.is<RunState::Uncalibrated>()) return neutral();
    const std::optional<PostureFrame>& shown = update.displayFrame();
    const bool live = isLive(update.runState);
    if (number == MenuNumber::fatigue) {
        // Only a live run with a shown frame tints by that frame; a paused run shows the fatigue
        // number untinted.
        const PostureState state = live && shown ? shown->state() : PostureState::unknown;
        return {fatigueText(update.fatigue), state};
    }
    const DerivedFrame* known = live && shown ? shown->known() : nullptr;
    // For example, while paused after showing "8.5", the item keeps "8.5" but in the unknown
    // state; with no earlier presentation it shows no number.
    if (!known) return {keptNumber(lastKnown), PostureState::unknown};
    return {displayWeight(known->loadKg, unit), shown->state()};
}

std::string accessibilityLabel(const MenuBarPresentation& presentation, MenuNumber number) {
    std::string label = "Ostrel Posture";
    if (presentation.numberText) {
        label += fmt::format(", {} {}", number == MenuNumber::liveLoad ? "load" : "fatigue", *presentation.numberText);
    }
    // The zone is always named, so a presentation without a number still reads as, say, "Ostrel
    // Posture, unknown zone".
    label += fmt::format(", {} zone", rawValue(presentation.state));
    return label;
}

}  // namespace ostrel
