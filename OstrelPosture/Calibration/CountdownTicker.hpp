#pragma once
#include <functional>
#include <memory>

#include "DesignSystem/Timer.hpp"

namespace ostrel {

// The one-second ticker of the baseline hold and the slouch capture: once a second it lowers a counter by one
// and stops at 0. It is a display of the engine's window, not its clock: the answer may come before or after 0,
// and whoever awaits it stops the ticker.
class CountdownTicker {
public:
    using Read = std::function<int()>;
    using Write = std::function<void(int)>;

    explicit CountdownTicker(TimerFactory& timers) : timer_(timers.makeTimer()) {}

    // Counts `read()` down through `write` from now on, replacing an earlier count.
    void start(Read read, Write write) {
        timer_->start(1.0, true, [this, read = std::move(read), write = std::move(write)] {
            const int value = read();
            if (value >= 1) write(value - 1);
            if (value <= 1) timer_->stop();
        });
    }
    void stop() { timer_->stop(); }
    bool running() const { return timer_->isActive(); }

private:
    std::unique_ptr<Timer> timer_;
};

}  // namespace ostrel
