#include "Engine/Devices/FrameConversion.hpp"

#include <opencv2/imgproc.hpp>

#include "Foundation/Numbers.hpp"

namespace ostrel {

FrameConversion::Crop FrameConversion::centredCrop(int width, int height) {
    // Compared and divided in integers: 4:3 exactly, no rounding of the aspect ratio.
    if (std::int64_t{width} * 3 > std::int64_t{height} * 4) {
        int cropWidth = static_cast<int>(std::int64_t{height} * 4 / 3);
        return {(width - cropWidth) / 2, 0, cropWidth, height};
    }
    if (std::int64_t{width} * 3 < std::int64_t{height} * 4) {
        int cropHeight = static_cast<int>(std::int64_t{width} * 3 / 4);
        return {0, (height - cropHeight) / 2, width, cropHeight};
    }
    return {0, 0, width, height};
}

FrameBuffer FrameConversion::toModelFrame(const std::uint8_t* rgb, int width, int height, std::size_t bytesPerRow) {
    FrameBuffer out{FrameConversion::width, FrameConversion::height,
                    std::vector<std::uint8_t>(std::size_t{FrameConversion::width} * FrameConversion::height * 3)};
    const cv::Mat source(height, width, CV_8UC3, const_cast<std::uint8_t*>(rgb), bytesPerRow);
    const Crop crop = centredCrop(width, height);
    cv::Mat target(FrameConversion::height, FrameConversion::width, CV_8UC3, out.rgb.data());
    // Bilinear: the scale of 0.6 from 640 x 480 keeps enough detail, and area averaging costs about
    // six times as much on the capture thread.
    cv::resize(source(cv::Rect(crop.x, crop.y, crop.width, crop.height)), target, target.size(), 0, 0,
               cv::INTER_LINEAR);
    return out;
}

FramePacer::FramePacer(double fps) : interval_(std::chrono::nanoseconds(checkedRound(1e9 / fps).value_or(0))) {}

bool FramePacer::accept(Instant capturedAt) {
    // A frame more than one interval before the due time comes after a step of the wall clock
    // backwards: it restarts the schedule instead of holding every frame back until time catches up.
    bool clockStepped = due_ && capturedAt < *due_ - interval_;
    if (due_ && capturedAt < *due_ && !clockStepped) return false;
    if (!due_ || clockStepped || capturedAt - *due_ > interval_) {
        due_ = capturedAt + interval_;
    } else {
        *due_ += interval_;
    }
    return true;
}

}  // namespace ostrel
