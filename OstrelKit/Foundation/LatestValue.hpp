#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>

namespace ostrel {

// The carry policy of a slot whose values have no one-time fields: an unread value is simply replaced.
struct NoCarry {
    template <typename T>
    void operator()(const T& /*unread*/, T& /*newer*/) const {}
};

// A hand-off between threads that keeps only the newest value. A reader that falls behind sees only
// the latest one; nothing else is queued.
//
// Some values carry one-time signals that must reach the reader even when a newer value arrives
// before it reads (a nudge to show, a drop in load to flash). When `publish` overwrites a value that
// nobody has taken, it first lets `Carry` move those signals from the unread value into the newer
// one: `Carry{}(unread, newer)`; the carry policy decides that a signal the newer value already holds
// wins. A value that has been taken is never carried again.
//
// Every member may be called from any thread.
template <typename T, typename Carry = NoCarry>
class LatestValue {
public:
    LatestValue() = default;
    LatestValue(const LatestValue&) = delete;
    LatestValue& operator=(const LatestValue&) = delete;

    // Stores `value` as the newest, carrying one-time signals of an unread predecessor into it, and
    // then calls the publish observer (on this thread, with no lock held).
    void publish(T value) {
        std::function<void()> notify;
        {
            std::lock_guard lock(mutex_);
            if (unread_) Carry{}(*unread_, value);
            unread_ = std::move(value);
            ++published_;
            notify = onPublish_;
        }
        ready_.notify_all();
        if (notify) notify();
    }

    // The newest value if it has not been taken yet; taking it marks it read.
    std::optional<T> take() {
        std::lock_guard lock(mutex_);
        return takeLocked();
    }

    // As take(), but waits up to `timeoutS` seconds for a value to be published.
    std::optional<T> waitTake(double timeoutS) {
        std::unique_lock lock(mutex_);
        ready_.wait_for(lock, std::chrono::duration<double>(timeoutS), [&] { return unread_.has_value(); });
        return takeLocked();
    }

    bool hasUnread() const {
        std::lock_guard lock(mutex_);
        return unread_.has_value();
    }

    // How many values have been published in all.
    std::uint64_t publishedCount() const {
        std::lock_guard lock(mutex_);
        return published_;
    }

    // Called after every publish, on the publishing thread; the reader typically schedules a take()
    // on its own thread from here. Several publishes may be folded into one take, so a take that
    // finds nothing is normal. An empty function removes the observer.
    void setOnPublish(std::function<void()> notify) {
        std::lock_guard lock(mutex_);
        onPublish_ = std::move(notify);
    }

private:
    std::optional<T> takeLocked() {
        std::optional<T> value = std::move(unread_);
        unread_.reset();
        return value;
    }

    mutable std::mutex mutex_;
    std::condition_variable ready_;
    std::optional<T> unread_;
    std::uint64_t published_ = 0;
    std::function<void()> onPublish_;
};

}  // namespace ostrel
