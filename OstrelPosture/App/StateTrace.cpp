/*
 * Writes the run state only when it changes. stateTraceText compares a state with the last one
 * written and updates it; traceStateChanges runs that comparison on every latestChanged of the
 * coordinator and once at once.
 */
#include "App/StateTrace.hpp"

#include "App/PostureCoordinator.hpp"
#include "Foundation/Diagnose.hpp"

namespace ostrel {

std::optional<std::string> stateTraceText(const RunState& state, std::optional<RunState>& lastLogged) {
    // An equal state leaves lastLogged untouched; an empty lastLogged always writes.
    if (lastLogged == state) return std::nullopt;
    lastLogged = state;
    return toString(state);
}

void traceStateChanges(PostureCoordinator& coordinator, std::optional<RunState>& lastLogged, QObject& context,
                       std::function<void(std::string_view)> write) {
    if (!write) write = [](std::string_view text) { diagnose("OSTREL_STATE", text); };
    // The coordinator and lastLogged are captured by reference, so both must outlive the
    // connection held by `context`.
    auto evaluate = [&coordinator, &lastLogged, write = std::move(write)] {
        if (const auto text = stateTraceText(coordinator.latest().runState, lastLogged)) write(*text);
    };
    // Every update re-evaluates; only a changed state is written.
    QObject::connect(&coordinator, &PostureCoordinator::latestChanged, &context, evaluate);
    // Writes the current state now instead of waiting for the first change.
    evaluate();
}

}  // namespace ostrel
