/*
 * Queues engine actions asked for before the engine's parts arrive, and runs them once the parts
 * are handed over. hold merges repeats: a second request for a held action only adds its
 * follow-up, and a new pause first removes any held pause. carryOut empties the queue before
 * running anything. It then runs each held action's engine side once, with a done callback that
 * passes the same outcome to every collected follow-up. quitLine names whatever is still held when
 * the program quits first.
 */
#include "App/HeldActions.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <utility>

namespace ostrel {
namespace {

bool isPause(EngineAction action) {
    return action == EngineAction::pause15 || action == EngineAction::pause1h || action == EngineAction::pauseTomorrow;
}

}  // namespace

std::string_view engineActionName(EngineAction action) {
    switch (action) {
        case EngineAction::deleteAllData:
            return "delete all data";
        case EngineAction::slouchRecapture:
            return "slouch re-capture";
        case EngineAction::mcpReset:
            return "MCP reset to defaults";
        case EngineAction::pause15:
            return "pause 15 min";
        case EngineAction::pause1h:
            return "pause 1 hour";
        case EngineAction::pauseTomorrow:
            return "pause until tomorrow";
        case EngineAction::recalibration:
            return "recalibration";
    }
    // Reached only for a value outside the enumerators, which gets the last enumerator's name.
    return "recalibration";
}

void HeldActions::hold(EngineAction action, EngineWork work) {
    // Only the latest pause choice counts, at the moment it was chosen.
    if (isPause(action)) std::erase_if(held_, [](const Held& held) { return isPause(held.action); });
    auto same = std::ranges::find(held_, action, &Held::action);
    if (same != held_.end()) {
        // A repeat's engine side is discarded; only its follow-up is kept.
        if (work.then) same->thens.push_back(std::move(work.then));
        return;
    }
    Held held{.action = action, .work = std::move(work), .thens = {}};
    // Moving the first follow-up into thens puts every follow-up in one list.
    if (held.work.then) held.thens.push_back(std::move(held.work.then));
    held_.push_back(std::move(held));
}

void HeldActions::carryOut(const EngineParts& parts) {
    // Taken out first: an action carried out may ask for another, which then runs on its own.
    std::vector<Held> held = std::exchange(held_, {});
    for (Held& action : held) {
        // The follow-ups are moved into the callback, so they live as long as it does, however
        // late the engine's side calls it.
        action.work.run(parts, [thens = std::move(action.thens)](ActionOutcome outcome) {
            for (const auto& then : thens) then(outcome);
        });
    }
}

std::vector<EngineAction> HeldActions::actions() const {
    std::vector<EngineAction> actions;
    for (const Held& held : held_) actions.push_back(held.action);
    return actions;
}

std::optional<std::string> HeldActions::quitLine() const {
    if (held_.empty()) return std::nullopt;
    std::vector<std::string_view> names;
    for (const Held& held : held_) names.push_back(engineActionName(held.action));
    // With delete and a 15-minute pause held, the line ends "not carried out: delete all data,
    // pause 15 min".
    return fmt::format("quitting before the engine was ready — not carried out: {}", fmt::join(names, ", "));
}

}  // namespace ostrel
