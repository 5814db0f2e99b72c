#pragma once
#include <QCoreApplication>
#include <cstdint>
#include <thread>

#include "DesignSystem/PreviewFeed.hpp"

namespace ostrel {

// A 384 x 288 camera frame: red on the left third, green in the middle, blue on the right third.
inline ModelInputFrame bandedFrame() {
    ModelInputFrame frame;
    frame.rgb.width = 384;
    frame.rgb.height = 288;
    frame.rgb.rgb.resize(384 * 288 * 3);
    for (int y = 0; y < 288; ++y) {
        for (int x = 0; x < 384; ++x) {
            std::uint8_t* p = &frame.rgb.rgb[(static_cast<std::size_t>(y) * 384 + x) * 3];
            p[0] = x < 128 ? 220 : 0;
            p[1] = x >= 128 && x < 256 ? 220 : 0;
            p[2] = x >= 256 ? 220 : 0;
        }
    }
    return frame;
}

// Delivers a frame as the camera does: from a thread of its own, then lets the queued hand-off run.
inline void deliverFromCaptureThread(const PreviewFeed::FrameTap& tap, const ModelInputFrame& frame) {
    std::thread capture([&] { tap(frame); });
    capture.join();
    QCoreApplication::processEvents();
}

}  // namespace ostrel
