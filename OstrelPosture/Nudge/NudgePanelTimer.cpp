/*
 * Makes one Timer from the factory into a pausable countdown. While stopped, remainingS_ holds the
 * time left; while running, the live timer reports it.
 */
#include "Nudge/NudgePanelTimer.hpp"

#include <algorithm>

namespace ostrel {

NudgePanelTimer::NudgePanelTimer(TimerFactory& timers, double windowS)
    : windowS_(windowS), remainingS_(windowS), timer_(timers.makeTimer()) {}

double NudgePanelTimer::remainingS() const {
    // A paused or expired countdown reports the kept figure, which stays fixed until the next
    // resume or setRemainingS.
    return timer_->isActive() ? timer_->remainingS() : remainingS_;
}

bool NudgePanelTimer::isRunning() const {
    return timer_->isActive();
}

void NudgePanelTimer::setRemainingS(double remainingS) {
    remainingS_ = std::max(0.0, remainingS);
}

void NudgePanelTimer::resume() {
    if (timer_->isActive()) return;
    timer_->start(remainingS_, false, [this] {
        remainingS_ = 0;
        // The action may replace onExpire or destroy what owns this countdown: run a copy.
        if (auto expire = onExpire) expire();
    });
}

void NudgePanelTimer::pause() {
    // Reads what remains before stopping, because once stopped the timer is no longer active and
    // the kept value is all there is.
    if (timer_->isActive()) remainingS_ = std::max(0.0, timer_->remainingS());
    timer_->stop();
}

void NudgePanelTimer::stop() {
    // remainingS_ is not updated here, so a later resume runs again the span kept by the last
    // pause or setRemainingS, not the part left now.
    timer_->stop();
}

}  // namespace ostrel
