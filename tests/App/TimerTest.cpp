/*
 * Exercises the manual timer factory over a fake clock. advance moves the clock forward and fires
 * the timers in the order they fall due, with the clock reading each timer's own due time. A
 * repeating timer re-arms itself. A stopped or destroyed timer never fires, and starting a timer
 * again replaces its earlier callback and due time. A single shot made without a handle is counted
 * as active until it fires.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DesignSystem/ManualTimers.hpp"

namespace ostrel {
namespace {

TEST(ManualTimerTest, TimersFireInTimeOrderAtTheirOwnTimes) {
    FakeClock clock;
    const Instant start = clock.now();
    test::ManualTimerFactory timers(clock);
    std::vector<std::pair<std::string, double>> fired;
    // Reads the clock inside the callback, so each entry records the time the clock stood at when
    // that timer fired.
    auto record = [&](std::string name) { fired.emplace_back(name, secondsBetween(start, clock.now())); };

    auto once = timers.makeTimer();
    auto every = timers.makeTimer();
    once->start(2.5, false, [&] { record("once"); });
    every->start(1.0, true, [&] { record("every"); });
    timers.advance(3.0);

    const std::vector<std::pair<std::string, double>> expected{
        {"every", 1.0}, {"every", 2.0}, {"once", 2.5}, {"every", 3.0}};
    EXPECT_EQ(fired, expected);
    EXPECT_FALSE(once->isActive());
    EXPECT_TRUE(every->isActive());
    EXPECT_DOUBLE_EQ(every->remainingS(), 1.0);
}

TEST(ManualTimerTest, StoppedRestartedAndDestroyedTimersDoNotFire) {
    FakeClock clock;
    test::ManualTimerFactory timers(clock);
    int count = 0;
    auto stopped = timers.makeTimer();
    stopped->start(1.0, false, [&] { ++count; });
    stopped->stop();
    auto restarted = timers.makeTimer();
    restarted->start(1.0, false, [&] { count += 10; });
    // The second start replaces the first, so the only thing due is +100 at 5.0.
    restarted->start(5.0, false, [&] { count += 100; });
    {
        auto gone = timers.makeTimer();
        gone->start(1.0, false, [&] { count += 1000; });
    }
    timers.advance(4.0);
    // At 4.0 nothing has fired: the stopped and destroyed timers are gone and the restarted one
    // waits for 5.0.
    EXPECT_EQ(count, 0);
    timers.advance(1.0);
    EXPECT_EQ(count, 100);
}

TEST(ManualTimerTest, SingleShotOwnsItselfUntilItFires) {
    FakeClock clock;
    test::ManualTimerFactory timers(clock);
    int count = 0;
    timers.singleShot(0.5, [&] { ++count; });
    // The single shot counts as active though the test holds no handle to it.
    EXPECT_EQ(timers.activeTimers(), 1u);
    timers.advance(1.0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(timers.activeTimers(), 0u);
}

}  // namespace
}  // namespace ostrel
