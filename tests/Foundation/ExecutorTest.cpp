/*
 * Tests the executors and the Fifo queue. ManualExecutor runs posted jobs only when runUntilIdle
 * is called, and it fires timers as advance moves its FakeClock. SerialExecutor runs jobs one at a
 * time in post order, and drain is called before the results are checked. Fifo must carry values
 * from many producer threads to one consumer with nothing lost and each producer's order kept.
 */
#include "Foundation/Executor.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "Foundation/Fifo.hpp"

namespace ostrel {
namespace {

TEST(ExecutorTest, ManualExecutorRunsJobsInOrderAndTimersAtTheirTimes) {
    FakeClock clock;
    ManualExecutor executor(clock);
    Instant start = clock.now();
    std::vector<std::pair<std::string, double>> log;
    // Each log entry pairs a name with the virtual seconds since start at the moment it ran.
    auto record = [&](std::string name) { log.emplace_back(std::move(name), secondsBetween(start, clock.now())); };
    executor.postAfter(2, [&] { record("t2"); });
    executor.postAfter(1, [&] {
        record("t1");
        // A timer posted from inside a timer counts from when it runs: 1 + 0.5 = 1.5.
        executor.postAfter(0.5, [&] { record("t1.5"); });
    });
    auto cancelled = executor.postAfter(1.2, [&] { record("never"); });
    executor.post([&] {
        record("a");
        executor.post([&] { record("b"); });
    });
    executor.cancel(cancelled);
    // Only the two plain jobs run here, counting the one posted from inside the first; at time 0
    // no timer is due.
    EXPECT_EQ(executor.runUntilIdle(), 2u);
    executor.advance(3);
    std::vector<std::pair<std::string, double>> expected{{"a", 0}, {"b", 0}, {"t1", 1}, {"t1.5", 1.5}, {"t2", 2}};
    // t1.5 runs between t1 and t2, and the cancelled 1.2 s timer never appears.
    EXPECT_EQ(log, expected);
    EXPECT_DOUBLE_EQ(secondsBetween(start, clock.now()), 3);
    EXPECT_EQ(executor.pendingTimers(), 0u);
}

TEST(ExecutorTest, SerialExecutorRunsJobsOneAtATimeInOrder) {
    SerialExecutor executor;
    std::vector<int> seen;
    std::atomic<int> running{0};
    bool overlapped = false;
    for (int i = 0; i < 500; ++i) {
        executor.post([&, i] {
            // fetch_add returns the count before this job, so anything but 0 means another job is
            // still running.
            if (running.fetch_add(1) != 0) overlapped = true;
            seen.push_back(i);
            running.fetch_sub(1);
        });
    }
    std::atomic<bool> timerRan{false};
    executor.postAfter(0.01, [&] { timerRan = true; });
    executor.drain();
    EXPECT_FALSE(overlapped);
    ASSERT_EQ(seen.size(), 500u);
    for (int i = 0; i < 500; ++i) EXPECT_EQ(seen[i], i);
    // The sleep gives the 0.01 s timer time to come due before the second drain.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    executor.drain();
    EXPECT_TRUE(timerRan);
}

TEST(ExecutorTest, FifoUnderManyProducersLosesNothing) {
    Fifo<int> fifo;
    constexpr int producers = 16, each = 5000;
    std::vector<std::thread> threads;
    for (int p = 0; p < producers; ++p) {
        threads.emplace_back([&, p] {
            // Producer p pushes values p*each up to p*each+each-1, so dividing a value by each
            // recovers its producer: 12,345 / 5000 gives producer 2.
            for (int i = 0; i < each; ++i) fifo.push(p * each + i);
        });
    }
    std::set<int> received;
    std::vector<int> lastPerProducer(producers, -1);
    bool inOrder = true;
    while (received.size() < static_cast<size_t>(producers * each)) {
        auto v = fifo.pop();
        ASSERT_TRUE(v);
        int p = *v / each;
        // Within one producer the values must arrive increasing; across producers any interleaving
        // passes.
        if (*v <= lastPerProducer[p]) inOrder = false;
        lastPerProducer[p] = *v;
        received.insert(*v);
    }
    for (auto& t : threads) t.join();
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(fifo.size(), 0u);
    fifo.close();
    // After close, an empty queue pops nothing and push is refused.
    EXPECT_FALSE(fifo.pop());
    EXPECT_FALSE(fifo.push(1));
}

}  // namespace
}  // namespace ostrel
