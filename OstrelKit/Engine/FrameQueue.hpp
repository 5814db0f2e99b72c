#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

#include "Domain/ModelOutput.hpp"

namespace ostrel {

// The hand-off between a frame source and the pipeline. The source puts frames in from its own
// thread (the camera's capture thread, or a timer job of the simulated ticker); the pipeline takes
// them out one at a time from its executor. Either every frame is kept (the ticker: the buffer grows
// with a slow reader) or only the newest few (the camera: when the pipeline is still busy, at most
// two newer frames wait and older waiting frames are discarded).
//
// Every member may be called from any thread.
class FrameQueue {
public:
    // How many waiting frames the camera keeps.
    static constexpr std::size_t cameraDepth = 2;

    // Keeps every frame.
    static FrameQueue unbounded() { return FrameQueue(std::nullopt); }
    // Keeps only the `depth` newest waiting frames (at least one).
    static FrameQueue keepingNewest(std::size_t depth) { return FrameQueue(depth < 1 ? 1 : depth); }

    // Built in place from the factories above (never copied or moved: observers hold on to it).
    FrameQueue(const FrameQueue&) = delete;
    FrameQueue& operator=(const FrameQueue&) = delete;

    // Adds a frame, discarding the oldest waiting one when the queue is full, then calls the arrival
    // observer (on this thread, with no lock held).
    void push(ModelInputFrame frame);
    // The oldest waiting frame; nothing when none waits.
    std::optional<ModelInputFrame> take();
    std::size_t size() const;
    // Frames discarded so far because newer ones arrived while they waited.
    std::uint64_t discardedCount() const;

    // Called after every push, on the pushing thread; the pipeline schedules a drain on its executor
    // from here. An empty function removes the observer.
    void setOnArrival(std::function<void()> notify);

private:
    explicit FrameQueue(std::optional<std::size_t> depth) : depth_(depth) {}

    mutable std::mutex mutex_;
    std::optional<std::size_t> depth_;
    std::deque<ModelInputFrame> frames_;
    std::uint64_t discarded_ = 0;
    std::function<void()> onArrival_;
};

}  // namespace ostrel
