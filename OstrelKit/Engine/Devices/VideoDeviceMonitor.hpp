#pragma once
#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

struct udev_monitor;

namespace ostrel {

// Watches video capture nodes coming and going (libudev). Offered to the application's system
// observers, which submit the matching run events to the engine; the camera source does not.
class VideoDeviceMonitor {
public:
    struct Notice {
        enum class Kind { connected, disconnected };
        Kind kind = Kind::connected;
        std::string devicePath;  // "/dev/video0"
        bool operator==(const Notice&) const = default;
    };
    using Handler = std::function<void(const Notice&)>;

    explicit VideoDeviceMonitor(Handler handler);
    ~VideoDeviceMonitor();
    VideoDeviceMonitor(const VideoDeviceMonitor&) = delete;
    VideoDeviceMonitor& operator=(const VideoDeviceMonitor&) = delete;

    // Starts watching on a thread of its own, which calls the handler. False when udev cannot be
    // watched here (no udev, no netlink); harmless while running.
    bool start();
    void stop();

    // The video capture nodes present now, and whether there is any.
    static std::vector<std::string> captureNodes();
    static bool devicesPresent() { return !captureNodes().empty(); }

    // Whether udev's ID_V4L_CAPABILITIES value (":capture:", ":video_output:", ...) names a capture
    // node. A node without the property (no udev rules) counts as one.
    static bool isCaptureCapabilities(const char* capabilities);

private:
    void run(::udev_monitor* monitor, int stopFd);

    Handler handler_;
    std::thread thread_;
    int stopFd_ = -1;
};

}  // namespace ostrel
