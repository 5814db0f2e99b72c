#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>

#include "Domain/ModelOutput.hpp"
#include "Foundation/Time.hpp"

namespace ostrel {

// The engine's model frames: 384 x 288 RGB, the centred 4:3 part of the camera picture scaled to
// fill it without a margin.
struct FrameConversion {
    static constexpr int width = 384;
    static constexpr int height = 288;

    struct Crop {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        bool operator==(const Crop&) const = default;
    };

    // The centred 4:3 crop of a `width` x `height` picture (the whole picture when it is 4:3).
    static Crop centredCrop(int width, int height);

    // Crops a packed RGB picture (`bytesPerRow` bytes a row, at least width x 3) and scales it to
    // 384 x 288 with bilinear interpolation; the bytes keep the order red, green, blue.
    static FrameBuffer toModelFrame(const std::uint8_t* rgb, int width, int height, std::size_t bytesPerRow);
};

// Paces camera frames down to a target rate by their capture times. A frame is accepted once its
// time has reached the next due time; every accepted frame moves the due time on by one interval,
// or restarts it from the frame's own time when the frames fell more than one interval behind. So a
// camera that offers only 7.5, 10, 15 or 30 frames a second still yields the target rate. A frame
// dated before the last accepted one (the wall clock stepped back) restarts the schedule too.
class FramePacer {
public:
    explicit FramePacer(double fps);
    bool accept(Instant capturedAt);
    // Forgets the schedule; the next frame is accepted.
    void reset() { due_.reset(); }

private:
    std::chrono::nanoseconds interval_;
    std::optional<Instant> due_;
};

}  // namespace ostrel
