#pragma once
#include <functional>
#include <memory>

namespace ostrel {

// One timer of the interface, as a seam: the program uses Qt timers, tests drive a manual one on a fake clock,
// so no test waits on real time. A timer fires on the GUI thread; stop() or destruction cancels it.
class Timer {
public:
    virtual ~Timer() = default;
    // (Re)starts the timer: `action` runs once after `intervalS` seconds, or every `intervalS` seconds when repeating.
    // Starting an active timer replaces its interval and action.
    virtual void start(double intervalS, bool repeating, std::function<void()> action) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    // Seconds until the next firing; 0 when inactive.
    virtual double remainingS() const = 0;
};

class TimerFactory {
public:
    virtual ~TimerFactory() = default;
    virtual std::unique_ptr<Timer> makeTimer() = 0;
    // Runs `action` once after `delayS` seconds; nothing can cancel it, so the action must guard its own target.
    virtual void singleShot(double delayS, std::function<void()> action);
};

// Qt's timers; a process-wide instance for the default wiring.
class QtTimerFactory final : public TimerFactory {
public:
    std::unique_ptr<Timer> makeTimer() override;
    void singleShot(double delayS, std::function<void()> action) override;
    static QtTimerFactory& shared();
};

}  // namespace ostrel
