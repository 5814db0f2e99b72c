#pragma once
#include <functional>
#include <memory>

#include "DesignSystem/Timer.hpp"

namespace ostrel {

// A one-shot countdown that can be paused: the corner card's 8 s (held while the pointer is over the card) and
// the unload flash's 1.5 s.
class NudgePanelTimer {
public:
    NudgePanelTimer(TimerFactory& timers, double windowS);

    double windowS() const { return windowS_; }
    // Time still to run, counting down while running.
    double remainingS() const;
    bool isRunning() const;
    void setRemainingS(double remainingS);

    // Starts the countdown for what remains; does nothing while it already runs (never restarts or lengthens it).
    void resume();
    // Stops the countdown, keeping what remains.
    void pause();
    // Stops the countdown where it is, without keeping track of the time spent since it resumed.
    void stop();

    // What runs when the countdown runs out; nothing when empty.
    std::function<void()> onExpire;

private:
    const double windowS_;
    double remainingS_;
    std::unique_ptr<Timer> timer_;
};

}  // namespace ostrel
