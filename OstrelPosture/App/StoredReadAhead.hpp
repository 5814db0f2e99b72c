#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "DesignSystem/AfterWork.hpp"

namespace ostrel {

// One stored file read once, off the GUI thread, for settings windows that open before the engine can answer for
// what it holds. Nothing in this process changes such a file before the engine's hand-over, after which the
// windows ask the engine, so the one read stays true for as long as it is used. GUI thread only.
template <typename T>
class StoredReadAhead {
public:
    // Runs `read` on `reads`; a later call does nothing.
    void start(Executor& reads, std::function<T()> read) {
        if (std::exchange(state_->started, true)) return;
        auto result = std::make_shared<std::optional<T>>();
        // The state outlives its owner where needed: the hand-back may come after the owner is gone.
        afterWork(
            &reads, [read = std::move(read), result] { result->emplace(read()); },
            [state = state_, result] {
                state->value = std::move(*result);
                for (const auto& waiter : std::exchange(state->waiters, {})) waiter(*state->value);
            });
    }

    // Hands what was read to `done`: at once once it is in, else on the GUI thread when it comes.
    void get(std::function<void(T)> done) {
        if (state_->value) return done(*state_->value);
        state_->waiters.push_back(std::move(done));
    }

private:
    struct State {
        bool started = false;
        std::optional<T> value;
        std::vector<std::function<void(T)>> waiters;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace ostrel
