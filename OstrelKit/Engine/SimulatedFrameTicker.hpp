#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "Engine/CaptureDevice.hpp"
#include "Foundation/Clock.hpp"
#include "Foundation/Executor.hpp"

namespace ostrel {

// A frame source without a camera: while started it puts one synthetic frame into frames() every
// 1/fps seconds of the given executor's clock, stamped with the clock's time. Frames are 384 by 288
// with an empty pixel array (nothing downstream of the simulated runtime reads pixels), or a copy of
// a given picture (to run a real presence detector over a still scene). Every frame is kept until
// the pipeline takes it.
//
// The first frame of a start comes at once (in the next job of the executor), the next ones each one
// interval after the previous tick; time spent in a tick is not made up, so the rate is at most fps.
// start and stop are called from the pipeline's executor; the ticks run as jobs of `executor`.
class SimulatedFrameTicker final : public CaptureDevice {
public:
    static constexpr int frameWidth = 384;
    static constexpr int frameHeight = 288;

    // Throws std::invalid_argument when `fps` is not a finite positive number, or gives an interval
    // (1/fps, in whole nanoseconds) below one nanosecond or beyond the clock's range.
    SimulatedFrameTicker(double fps, Executor& executor, const Clock& clock,
                         FrameBuffer picture = FrameBuffer{frameWidth, frameHeight, {}});
    ~SimulatedFrameTicker() override;
    SimulatedFrameTicker(const SimulatedFrameTicker&) = delete;
    SimulatedFrameTicker& operator=(const SimulatedFrameTicker&) = delete;

    // Ignores `cameraID` and never fails; does nothing while running.
    Result<Unit, CameraError> start(const std::optional<std::string>& cameraID) override;
    // Ends the ticking; frames already delivered stay in frames(). A later start ticks again into the
    // same queue.
    void stop() override;
    FrameQueue& frames() override;

    double fps() const { return fps_; }
    bool isRunning() const;

private:
    // What the tick jobs share with the ticker; they hold it, so a tick that is still queued after
    // the ticker is gone finds its run ended and does nothing.
    struct Core {
        Core(double intervalS, Executor& executor, const Clock& clock, FrameBuffer picture)
            : intervalS(intervalS), executor(executor), clock(clock), picture(std::move(picture)) {}
        const double intervalS;
        Executor& executor;
        const Clock& clock;
        const FrameBuffer picture;
        FrameQueue frames = FrameQueue::unbounded();
        // Counts starts and stops: odd while running. A tick carries the run it belongs to and ends
        // when that run is over.
        std::atomic<std::uint64_t> run{0};
        std::atomic<std::uint64_t> timer{0};  // token of the pending tick, 0 when none
    };
    static void tick(const std::shared_ptr<Core>& core, std::uint64_t run);

    double fps_;
    std::shared_ptr<Core> core_;
};

}  // namespace ostrel
