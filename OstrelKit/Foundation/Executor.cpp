/*
 * Implements two serial job queues: one that runs jobs on its own thread, with timers on the
 * monotonic steady clock, and one that runs only when a test drives it, with timers on a fake
 * clock. Both keep a deque of ready jobs and a multimap of timers ordered by due time, each timer
 * paired with a token from a counter starting at 1. Due timers join the ready work only behind
 * jobs already queued. Jobs run with the mutex released, so a job may post, schedule or cancel
 * without deadlock.
 */
#include "Foundation/Executor.hpp"

#include <cmath>
#include <future>

namespace ostrel {

namespace {
// NaN and negative delays become zero and anything above 1e9 seconds, infinity included, is
// clamped: 2e9 becomes 1e9.
std::chrono::steady_clock::duration steadySpan(double seconds) {
    if (std::isnan(seconds) || seconds < 0) seconds = 0;
    // Beyond about 31 years the deadline would leave the clock's range; such a timer never fires anyway.
    constexpr double farFutureS = 1e9;
    if (seconds > farFutureS) seconds = farFutureS;
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
}
}  // namespace

// thread_ is the last member declared, so the mutex, condition variable and containers exist
// before run() touches them.
SerialExecutor::SerialExecutor() : thread_([this] { run(); }) {}

SerialExecutor::~SerialExecutor() {
    {
        std::lock_guard lock(mutex_);
        // The flag is set under the lock, so run() cannot miss it between its check and its wait.
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void SerialExecutor::post(Job job) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

std::uint64_t SerialExecutor::postAfter(double delayS, Job job) {
    std::uint64_t token;
    {
        std::lock_guard lock(mutex_);
        token = nextToken_++;
        // A token is still issued while stopping, so callers always have one for cancel, which
        // then finds nothing.
        if (stopping_) return token;
        timers_.emplace(std::chrono::steady_clock::now() + steadySpan(delayS), std::make_pair(token, std::move(job)));
    }
    wake_.notify_one();
    return token;
}

// A token that already fired, was cancelled or never existed matches nothing, and the call does
// nothing.
void SerialExecutor::cancel(std::uint64_t token) {
    std::lock_guard lock(mutex_);
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
        if (it->second.first == token) {
            timers_.erase(it);
            return;
        }
    }
}

void SerialExecutor::drain() {
    std::promise<void> done;
    auto future = done.get_future();
    // The marker job runs only after every earlier post, because jobs run in first-in first-out
    // order.
    post([&done] { done.set_value(); });
    future.wait();
}

void SerialExecutor::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        auto now = std::chrono::steady_clock::now();
        // Due timers go to the back of the ready queue, behind jobs already posted.
        while (!timers_.empty() && timers_.begin()->first <= now) {
            jobs_.push_back(std::move(timers_.begin()->second.second));
            timers_.erase(timers_.begin());
        }
        if (!jobs_.empty()) {
            Job job = std::move(jobs_.front());
            jobs_.pop_front();
            // The loop rechecks timers after each job, since time has passed.
            lock.unlock();
            job();
            lock.lock();
            continue;
        }
        // It stops only once the ready queue is empty, so jobs queued before destruction still
        // run.
        if (stopping_) return;
        if (timers_.empty()) {
            wake_.wait(lock);
        } else {
            // Sleeps until the earliest deadline; post and postAfter notify, so new work or an
            // earlier timer wakes it.
            wake_.wait_until(lock, timers_.begin()->first);
        }
    }
}

void ManualExecutor::post(Job job) {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
}

std::uint64_t ManualExecutor::postAfter(double delayS, Job job) {
    // Infinite delays also become zero here.
    if (!std::isfinite(delayS) || delayS < 0) delayS = 0;
    std::lock_guard lock(mutex_);
    std::uint64_t token = nextToken_++;
    timers_.emplace(addSeconds(clock_.now(), delayS), std::make_pair(token, std::move(job)));
    return token;
}

void ManualExecutor::cancel(std::uint64_t token) {
    std::lock_guard lock(mutex_);
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
        if (it->second.first == token) {
            timers_.erase(it);
            return;
        }
    }
}

std::size_t ManualExecutor::runUntilIdle() {
    std::size_t ran = 0;
    for (;;) {
        Job job;
        {
            std::lock_guard lock(mutex_);
            if (jobs_.empty()) {
                // Timers that are already due run as soon as the queue is empty.
                if (timers_.empty() || timers_.begin()->first > clock_.now()) return ran;
                job = std::move(timers_.begin()->second.second);
                timers_.erase(timers_.begin());
            } else {
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
        }
        job();
        ++ran;
    }
}

// Timers at +1 and +3 with advance(5): the clock moves to +1 and that timer runs, then to +3, then
// to +5, so each job reads its own deadline.
void ManualExecutor::advance(double seconds) {
    Instant target = addSeconds(clock_.now(), seconds);
    runUntilIdle();
    for (;;) {
        Instant due;
        {
            std::lock_guard lock(mutex_);
            if (timers_.empty() || timers_.begin()->first > target) break;
            due = timers_.begin()->first;
        }
        // An overdue timer never moves the clock backwards.
        if (due > clock_.now()) clock_.set(due);
        runUntilIdle();
    }
    if (target > clock_.now()) clock_.set(target);
    runUntilIdle();
}

std::size_t ManualExecutor::pendingJobs() const {
    std::lock_guard lock(mutex_);
    return jobs_.size();
}

std::size_t ManualExecutor::pendingTimers() const {
    std::lock_guard lock(mutex_);
    return timers_.size();
}

}  // namespace ostrel
