#include "Engine/Devices/RuntimeBuild.hpp"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace ostrel {

namespace {

// The builds' threads that run. Lock-free and with nothing to do as the process ends, since it may end under them.
std::atomic<int> runningBuilds{0};
static_assert(std::atomic<int>::is_always_lock_free);

}  // namespace

struct RuntimeBuild::State {
    std::mutex mutex;
    std::condition_variable changed;
    bool givenUp = false;
    std::optional<SelectedRuntime> selected;
};

RuntimeBuild::RuntimeBuild() : state_(std::make_shared<State>()) {}

std::optional<SelectedRuntime> RuntimeBuild::run(std::function<SelectedRuntime()> select) {
    std::unique_lock lock(state_->mutex);
    if (state_->givenUp) return std::nullopt;
    runningBuilds.fetch_add(1);
    std::thread thread;
    try {
        thread = std::thread(
            [](std::shared_ptr<State> shared, std::function<SelectedRuntime()> work) {
                {
                    // Everything the build holds goes before its thread counts as ended: a process that waits for none
                    // to run may end right after.
                    const std::shared_ptr<State> state = std::move(shared);
                    SelectedRuntime selected = work();
                    work = nullptr;
                    const std::lock_guard done(state->mutex);
                    if (!state->givenUp) state->selected = std::move(selected);
                    state->changed.notify_all();
                }
                runningBuilds.fetch_sub(1);
                runningBuilds.notify_all();
            },
            state_, select);
    } catch (const std::system_error&) {
        // No thread to be had: the build runs here, and cannot be given up.
        runningBuilds.fetch_sub(1);
        lock.unlock();
        return select();
    }
    thread.detach();
    state_->changed.wait(lock, [this] { return state_->givenUp || state_->selected; });
    if (state_->givenUp) return std::nullopt;
    return std::exchange(state_->selected, std::nullopt);
}

void RuntimeBuild::giveUp() {
    const std::lock_guard lock(state_->mutex);
    state_->givenUp = true;
    state_->changed.notify_all();
}

bool RuntimeBuild::anyRunning() {
    return runningBuilds.load() != 0;
}

void RuntimeBuild::awaitRunning() {
    for (int running = runningBuilds.load(); running != 0; running = runningBuilds.load()) runningBuilds.wait(running);
}

}  // namespace ostrel
