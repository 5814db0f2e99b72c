/*
 * Keeps one reusable timer armed for a stored deadline and calls the expiry action only once that
 * deadline has been reached.
 */
#include "Popover/PeekTimer.hpp"

#include <algorithm>

namespace ostrel {

PeekTimer::PeekTimer(double windowS, TimerFactory& timers, const Clock& clock)
    : timers_(timers), clock_(clock), deadline_(addSeconds(clock.now(), windowS)) {}

void PeekTimer::schedule() {
    if (!timer_) timer_ = timers_.makeTimer();
    const Instant armedFor = deadline_;
    // A deadline that has already passed gives 0 s, so the expiry fires at once.
    const double intervalS = std::max(0.0, secondsBetween(clock_.now(), armedFor));
    timer_->start(intervalS, false, [this, armedFor] {
        // Checks the clock again against the captured deadline, so a firing before that deadline
        // does nothing.
        if (clock_.now() >= armedFor) onExpire_();
    });
}

void PeekTimer::rearm() {
    deadline_ = addSeconds(clock_.now(), rearmS);
    schedule();
}

void PeekTimer::cancel() {
    if (timer_) timer_->stop();
}

bool PeekTimer::scheduled() const {
    return timer_ && timer_->isActive();
}

}  // namespace ostrel
