#pragma once
#include <QObject>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Domain/RunConditions.hpp"

namespace ostrel {

class PostureCoordinator;

// The line the run-state trace writes for `state` ("monitoring", "paused(...)"), or nothing when `state` equals the
// state written last (values included). A written state becomes the last one.
std::optional<std::string> stateTraceText(const RunState& state, std::optional<RunState>& lastLogged);

// The run-state trace: writes "OSTREL_STATE: <state>" for the coordinator's state now and after every change of
// it, as long as `context` exists. `lastLogged` (owned by `context`'s owner) keeps the state written last. The
// writer is standard error unless a test gives another.
void traceStateChanges(PostureCoordinator& coordinator, std::optional<RunState>& lastLogged, QObject& context,
                       std::function<void(std::string_view)> write = {});

}  // namespace ostrel
