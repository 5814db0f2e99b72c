#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "Foundation/Clock.hpp"

namespace ostrel {

using Job = std::function<void()>;

// A serial queue of jobs. Jobs run one at a time, in order, each to completion; a job may post more.
class Executor {
public:
    virtual ~Executor() = default;
    virtual void post(Job job) = 0;
    // Runs `job` once `delayS` seconds of this executor's clock have passed. Returns a token for cancel().
    virtual std::uint64_t postAfter(double delayS, Job job) = 0;
    virtual void cancel(std::uint64_t token) = 0;
};

// Runs jobs on a thread of its own, with timers on the system clock (measured monotonically).
class SerialExecutor final : public Executor {
public:
    SerialExecutor();
    ~SerialExecutor() override;  // runs the jobs already queued, drops pending timers, joins
    SerialExecutor(const SerialExecutor&) = delete;
    SerialExecutor& operator=(const SerialExecutor&) = delete;

    void post(Job job) override;
    std::uint64_t postAfter(double delayS, Job job) override;
    void cancel(std::uint64_t token) override;
    // Blocks until every job posted before this call has run (never call it from a job).
    void drain();

private:
    void run();
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    std::multimap<std::chrono::steady_clock::time_point, std::pair<std::uint64_t, Job>> timers_;
    std::uint64_t nextToken_ = 1;
    bool stopping_ = false;
    std::thread thread_;
};

// Runs jobs only when the test says so; timers follow a FakeClock. Deterministic.
class ManualExecutor final : public Executor {
public:
    explicit ManualExecutor(FakeClock& clock) : clock_(clock) {}

    void post(Job job) override;
    std::uint64_t postAfter(double delayS, Job job) override;
    void cancel(std::uint64_t token) override;

    // Runs queued jobs (and jobs they post) until none is left; returns how many ran.
    std::size_t runUntilIdle();
    // Moves the clock forward, running every timer that falls due on the way at its own time.
    void advance(double seconds);
    std::size_t pendingJobs() const;
    std::size_t pendingTimers() const;

private:
    FakeClock& clock_;
    mutable std::mutex mutex_;
    std::deque<Job> jobs_;
    std::multimap<Instant, std::pair<std::uint64_t, Job>> timers_;
    std::uint64_t nextToken_ = 1;
};

}  // namespace ostrel
