/*
 * Holds the displayed state of one countdown together with a generation counter. The setters
 * notify only on change, and start, finish and cancel move the generation and the ticker together.
 */
#include "Onboarding/HoldState.hpp"

namespace ostrel {

HoldState::HoldState(int seconds, TimerFactory& timers, Notify notify)
    : seconds_(seconds), notify_(std::move(notify)), countdown_(seconds), ticker_(timers) {}

std::uint64_t HoldState::start() {
    setRunning(true);
    setFailure(std::nullopt);
    setCountdown(seconds_);
    ticker_.start([this] { return countdown_; }, [this](int value) { setCountdown(value); });
    // The first start returns 1, so 0 never names a run.
    return ++generation_;
}

bool HoldState::finish(std::uint64_t generation) {
    if (generation != generation_) return false;
    ticker_.stop();
    setRunning(false);
    return true;
}

void HoldState::cancel() {
    // Raising the generation without starting a run makes every outstanding generation stale, so
    // finish rejects each of them later.
    ++generation_;
    ticker_.stop();
    setRunning(false);
}

void HoldState::setFailure(std::optional<CalibrationFailure> failure) {
    if (failure_ == failure) return;
    failure_ = failure;
    notify_.failureChanged();
}

void HoldState::setCountdown(int value) {
    if (countdown_ == value) return;
    countdown_ = value;
    notify_.countdownChanged();
}

void HoldState::setRunning(bool value) {
    if (running_ == value) return;
    running_ = value;
    notify_.runningChanged();
}

}  // namespace ostrel
