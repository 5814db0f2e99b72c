#include "App/StartupRetention.hpp"

#include <atomic>
#include <variant>

#include <fmt/format.h>

#include "Foundation/Result.hpp"
#include "Store/DayStore.hpp"

namespace ostrel {

struct StartupRetention::State {
    Parts parts;
    std::chrono::milliseconds settle;
    std::atomic<bool> abandoned = false;
    bool started = false;

    // The seconds still to wait after the launch's read at `launchAt`, on the clock that dates the reads.
    double leftS(Instant launchAt) const {
        return std::chrono::duration<double>(settle).count() - secondsBetween(launchAt, parts.clock.now());
    }

    // On the worker, `settle` after the launch's read: reads again, and deletes what the two reads agree on.
    static void readAgain(const std::shared_ptr<State>& state, const KeepPeriodLook& launch) {
        if (state->abandoned) return;
        // The worker's timer and the clock may disagree by a little: the reads are `settle` apart on the clock.
        if (const double leftS = state->leftS(launch.at); leftS > 0) {
            state->parts.worker.postAfter(leftS, [state, launch] { readAgain(state, launch); });
            return;
        }
        const RetentionStep step = settledRetention(launch, state->parts.look(state->parts.clock.now()), state->settle);
        std::visit(overloaded{[&](const KeepEveryDay& keep) {
                                  state->parts.say(keep.line);
                                  state->parts.outcome("kept every day");
                              },
                              [&](const DeleteOldDays& deletion) { state->prune(deletion); }},
                   step);
    }

    void prune(const DeleteOldDays& deletion) {
        if (abandoned) return;
        const auto pruned = parts.days->applyRetention(deletion.policy, parts.clock.now(), deletion.notBefore);
        if (!pruned) {
            parts.outcome("deleting old days failed");
            return;
        }
        if (pruned.value().heldBack > 0) parts.say(olderThanSettingsWait(*deletion.notBefore));
        parts.outcome(fmt::format("deleted {} old days", pruned.value().removed));
    }
};

StartupRetention::StartupRetention(Parts parts, std::chrono::milliseconds settle)
    : state_(std::make_shared<State>(std::move(parts), settle)) {}

void StartupRetention::start() {
    if (state_->started) return;
    state_->started = true;
    state_->parts.worker.post([state = state_] {
        if (state->abandoned) return;
        const KeepPeriodLook launch = state->parts.look(state->parts.clock.now());
        state->parts.worker.postAfter(state->leftS(launch.at), [state, launch] { State::readAgain(state, launch); });
    });
}

void StartupRetention::abandon() {
    state_->abandoned = true;
}

}  // namespace ostrel
