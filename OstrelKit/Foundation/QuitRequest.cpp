#include "Foundation/QuitRequest.hpp"

#include <atomic>

namespace ostrel {

namespace {

// Lock-free, so that a signal handler may set it.
std::atomic<bool> asked{false};
static_assert(std::atomic<bool>::is_always_lock_free);

}  // namespace

void noteQuitRequested() noexcept {
    asked.store(true, std::memory_order_relaxed);
}

bool quitRequested() noexcept {
    return asked.load(std::memory_order_relaxed);
}

}  // namespace ostrel
