/*
 * Timers for tests whose instances share one state: a fake clock and a map from each timer's id to
 * its pending entry. Starting a timer writes its entry with a due time on the fake clock, and
 * stopping or destroying it erases the entry. advance walks the entries in due order, moving the
 * clock to each one and running its action. Nothing fires unless advance is called.
 */
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>

#include "DesignSystem/Timer.hpp"
#include "Foundation/Clock.hpp"

namespace ostrel::test {

// Timers that fire only when the test moves the fake clock, each at its own due time, in time order.
class ManualTimerFactory final : public TimerFactory {
public:
    explicit ManualTimerFactory(FakeClock& clock) : state_(std::make_shared<State>(clock)) {}

    std::unique_ptr<Timer> makeTimer() override { return std::make_unique<ManualTimer>(state_); }

    // Moves the clock forward by `seconds`, firing every timer that falls due on the way.
    void advance(double seconds) {
        // The target is fixed before the loop, so a timer that an action starts inside the window
        // still fires in this same call.
        const Instant target = addSeconds(state_->clock.now(), seconds);
        for (;;) {
            // min_element returns the first of equal due times, and the map is ordered by id, so
            // on a tie the timer made earlier fires first.
            auto next = std::min_element(state_->entries.begin(), state_->entries.end(),
                                         [](const auto& a, const auto& b) { return a.second.due < b.second.due; });
            if (next == state_->entries.end() || next->second.due > target) break;
            Entry& entry = next->second;
            // The max means the clock never moves backwards.
            state_->clock.set(std::max(state_->clock.now(), entry.due));
            auto action = entry.action;  // the action may stop, restart or destroy its timer
            // The timer is rescheduled before its action runs, so a stop or restart inside the
            // action has the last word. For example, interval 0.5 due at 1.0 becomes due at 1.5.
            if (entry.repeating) {
                entry.due = addSeconds(entry.due, entry.intervalS);
            } else {
                state_->entries.erase(next);
            }
            if (action) action();
        }
        // The clock always ends at the target, even when no timer fell due.
        state_->clock.set(std::max(state_->clock.now(), target));
    }
    std::size_t activeTimers() const { return state_->entries.size(); }

private:
    struct Entry {
        Instant due;
        double intervalS = 0;
        bool repeating = false;
        std::function<void()> action;
    };
    struct State {
        explicit State(FakeClock& c) : clock(c) {}
        FakeClock& clock;
        std::map<std::uint64_t, Entry> entries;
        std::uint64_t nextId = 1;
    };

    class ManualTimer final : public Timer {
    public:
        // Ids come from the shared counter, starting at 1, and are never reused.
        explicit ManualTimer(std::shared_ptr<State> state) : state_(std::move(state)), id_(state_->nextId++) {}
        ~ManualTimer() override { state_->entries.erase(id_); }
        void start(double intervalS, bool repeating, std::function<void()> action) override {
            // NaN, infinity and negative intervals all become 0. A repeating timer is raised to 1
            // ms, so advance(1) with a zero interval fires it 1000 times.
            double s = std::isfinite(intervalS) ? std::max(0.0, intervalS) : 0.0;
            if (repeating) s = std::max(s, 0.001);  // a zero-period repeating timer would never let time move
            // Restarting a running timer replaces its entry and due time.
            state_->entries[id_] = Entry{addSeconds(state_->clock.now(), s), s, repeating, std::move(action)};
        }
        void stop() override { state_->entries.erase(id_); }
        bool isActive() const override { return state_->entries.count(id_) > 0; }
        double remainingS() const override {
            auto it = state_->entries.find(id_);
            return it == state_->entries.end() ? 0.0 : secondsBetween(state_->clock.now(), it->second.due);
        }

    private:
        std::shared_ptr<State> state_;
        std::uint64_t id_;
    };

    std::shared_ptr<State> state_;
};

}  // namespace ostrel::test
