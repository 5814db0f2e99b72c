#include "DesignSystem/Timer.hpp"

#include <QTimer>
#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "Foundation/Numbers.hpp"

namespace ostrel {

namespace {

int milliseconds(double seconds) {
    const double ms = std::isfinite(seconds) ? std::max(0.0, seconds * 1000.0) : 0.0;
    return clampedTrunc<int>(std::round(ms));
}

class QtTimer final : public Timer {
public:
    QtTimer() {
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            // The action may stop or restart this timer, or destroy its owner: run a copy.
            auto action = action_;
            if (action) action();
        });
    }
    void start(double intervalS, bool repeating, std::function<void()> action) override {
        action_ = std::move(action);
        timer_.setSingleShot(!repeating);
        timer_.start(milliseconds(intervalS));
    }
    void stop() override { timer_.stop(); }
    bool isActive() const override { return timer_.isActive(); }
    double remainingS() const override {
        return timer_.isActive() ? std::max(0, timer_.remainingTime()) / 1000.0 : 0.0;
    }

private:
    QTimer timer_;
    std::function<void()> action_;
};

}  // namespace

void TimerFactory::singleShot(double delayS, std::function<void()> action) {
    // The timer owns itself until it has fired (manual timers run a copy of the action, so this is safe there).
    std::shared_ptr<Timer> timer = makeTimer();
    timer->start(delayS, false, [timer, action = std::move(action)]() mutable {
        auto keepAlive = std::move(timer);
        action();
        keepAlive.reset();
    });
}

std::unique_ptr<Timer> QtTimerFactory::makeTimer() {
    return std::make_unique<QtTimer>();
}

void QtTimerFactory::singleShot(double delayS, std::function<void()> action) {
    QTimer::singleShot(milliseconds(delayS), Qt::PreciseTimer, std::move(action));
}

QtTimerFactory& QtTimerFactory::shared() {
    static QtTimerFactory factory;
    return factory;
}

}  // namespace ostrel
