/*
 * Checks VideoDeviceMonitor's capability test and node listing, and that a monitor can be started,
 * restarted and stopped repeatedly while raising no notices.
 */
#include "Engine/Devices/VideoDeviceMonitor.hpp"

#include <gtest/gtest.h>

namespace ostrel {
namespace {

TEST(VideoDeviceMonitor, CaptureNodesAreToldByTheirCapabilities) {
    // The capabilities text is colon-delimited; a capture token counts alone or next to others.
    EXPECT_TRUE(VideoDeviceMonitor::isCaptureCapabilities(":capture:"));
    EXPECT_TRUE(VideoDeviceMonitor::isCaptureCapabilities(":video_output:capture:"));
    EXPECT_TRUE(VideoDeviceMonitor::isCaptureCapabilities(nullptr));  // no udev rules: cannot tell, keep it
    EXPECT_FALSE(VideoDeviceMonitor::isCaptureCapabilities(":"));     // a camera's metadata node
    EXPECT_FALSE(VideoDeviceMonitor::isCaptureCapabilities(":video_output:"));
}

TEST(VideoDeviceMonitor, StartsAndStopsWithoutCamerasOrNotices) {
    std::vector<VideoDeviceMonitor::Notice> notices;
    {
        VideoDeviceMonitor monitor([&](const VideoDeviceMonitor::Notice& n) { notices.push_back(n); });
        bool started = monitor.start();
        // A repeated start, and a start after stop, give the same answer as the first, and stop
        // may be called twice.
        EXPECT_EQ(monitor.start(), started);
        monitor.stop();
        monitor.stop();
        EXPECT_EQ(monitor.start(), started);
    }  // the destructor stops a running monitor
    EXPECT_TRUE(notices.empty());
    // rfind at position 0 matches only at the start, so every listed node must be a path under
    // /dev/.
    for (const std::string& node : VideoDeviceMonitor::captureNodes()) EXPECT_EQ(node.rfind("/dev/", 0), 0u) << node;
}

}  // namespace
}  // namespace ostrel
