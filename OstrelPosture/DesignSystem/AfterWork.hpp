#pragma once
#include <functional>

#include "Foundation/Executor.hpp"

namespace ostrel {

// Runs `work` on `worker` (at once, on the calling thread, without one), then `done` on the GUI thread. Needs no
// window: whoever hands back to a window guards it in `done`. The application object must exist.
void afterWork(Executor* worker, std::function<void()> work, std::function<void()> done);

}  // namespace ostrel
