/*
 * Implements the frame hand-off queue, with one mutex guarding every member.
 */
#include "Engine/FrameQueue.hpp"

#include <utility>

namespace ostrel {

void FrameQueue::push(ModelInputFrame frame) {
    std::function<void()> notify;
    {
        std::lock_guard lock(mutex_);
        frames_.push_back(std::move(frame));
        if (depth_) {
            // With depth 2, a third waiting frame pushes the oldest out and adds 1 to the
            // discarded count. An unbounded queue never discards.
            while (frames_.size() > *depth_) {
                frames_.pop_front();
                ++discarded_;
            }
        }
        // The observer is copied under the lock and called after it is released, so it may push or
        // take without deadlocking.
        notify = onArrival_;
    }
    if (notify) notify();
}

std::optional<ModelInputFrame> FrameQueue::take() {
    std::lock_guard lock(mutex_);
    if (frames_.empty()) return std::nullopt;
    ModelInputFrame frame = std::move(frames_.front());
    frames_.pop_front();
    return frame;
}

std::size_t FrameQueue::size() const {
    std::lock_guard lock(mutex_);
    return frames_.size();
}

std::uint64_t FrameQueue::discardedCount() const {
    std::lock_guard lock(mutex_);
    return discarded_;
}

void FrameQueue::setOnArrival(std::function<void()> notify) {
    std::lock_guard lock(mutex_);
    onArrival_ = std::move(notify);
}

}  // namespace ostrel
