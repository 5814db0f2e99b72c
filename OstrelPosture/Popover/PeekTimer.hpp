#pragma once
#include <functional>
#include <memory>

#include "DesignSystem/Timer.hpp"
#include "Foundation/Clock.hpp"

namespace ostrel {

// The camera peek's auto-close: expires `windowS` after it was made, or 120 s after the last re-arm. At most one
// expiry is pending; a firing before the deadline it was armed for does nothing. Lives on the GUI thread.
class PeekTimer {
public:
    static constexpr double rearmS = 120;

    PeekTimer(double windowS, TimerFactory& timers, const Clock& clock);

    Instant deadline() const { return deadline_; }
    void setOnExpire(std::function<void()> onExpire) { onExpire_ = std::move(onExpire); }
    // Arms the timer for the current deadline (at once when it has passed).
    void schedule();
    // The deadline moves to now + 120 s, then schedule().
    void rearm();
    // Nothing pending any more; the deadline stays.
    void cancel();
    bool scheduled() const;

private:
    TimerFactory& timers_;
    const Clock& clock_;
    Instant deadline_;
    std::unique_ptr<Timer> timer_;
    std::function<void()> onExpire_ = [] {};
};

}  // namespace ostrel
