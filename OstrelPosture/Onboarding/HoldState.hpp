#pragma once
#include <cstdint>
#include <functional>
#include <optional>

#include "DesignSystem/Timer.hpp"
#include "Calibration/CountdownTicker.hpp"
#include "Domain/Calibration.hpp"

namespace ostrel {

// What a page shows of one engine window the onboarding waits for (the baseline hold, the slouch capture): the
// whole seconds left, whether a window runs, and why the last one failed. Each setter reports through its own
// callback, and only when the value really changed.
//
// Each start gets a new generation; an answer names the generation it belongs to, so only the newest start's
// answer ends the run and stops the ticker, and a late answer never touches a newer run.
class HoldState {
public:
    struct Notify {
        std::function<void()> countdownChanged = [] {};
        std::function<void()> runningChanged = [] {};
        std::function<void()> failureChanged = [] {};
    };

    HoldState(int seconds, TimerFactory& timers, Notify notify);

    int countdown() const { return countdown_; }
    bool running() const { return running_; }
    std::optional<CalibrationFailure> failure() const { return failure_; }

    // A new run: running, no failure, the full seconds, counting down once a second. Returns its generation.
    std::uint64_t start();
    // The answer of run `generation` came: the newest run stops counting and no longer runs; an older one's answer
    // changes nothing. Returns whether it was the newest.
    bool finish(std::uint64_t generation);
    // No run counts any more, not even one still waiting for its answer.
    void cancel();
    void setFailure(std::optional<CalibrationFailure> failure);

private:
    void setCountdown(int value);
    void setRunning(bool value);

    int seconds_;
    Notify notify_;
    int countdown_;
    bool running_ = false;
    std::optional<CalibrationFailure> failure_;
    std::uint64_t generation_ = 0;
    CountdownTicker ticker_;
};

}  // namespace ostrel
