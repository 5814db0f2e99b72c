/*
 * Watches udev's video4linux subsystem and reports capture nodes being added or removed. start
 * builds a netlink monitor filtered to that subsystem and an eventfd, then runs run on its own
 * thread, which polls both and calls the handler there. stop signals the eventfd, joins the thread
 * and closes the eventfd. captureNodes lists the nodes present now with a udev context of its own,
 * independent of any running monitor.
 */
#include "Engine/Devices/VideoDeviceMonitor.hpp"

#include <libudev.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

namespace ostrel {

namespace {

using Udev = std::unique_ptr<udev, decltype(&udev_unref)>;

bool isCaptureDevice(udev_device* device) {
    // A udev entry without a device node is never reported.
    const char* node = udev_device_get_devnode(device);
    return node &&
           VideoDeviceMonitor::isCaptureCapabilities(udev_device_get_property_value(device, "ID_V4L_CAPABILITIES"));
}

}  // namespace

bool VideoDeviceMonitor::isCaptureCapabilities(const char* capabilities) {
    // The value is matched with its surrounding colons, so only the whole word "capture" counts. A
    // missing value counts as capture.
    return !capabilities || std::strstr(capabilities, ":capture:") != nullptr;
}

VideoDeviceMonitor::VideoDeviceMonitor(Handler handler) : handler_(std::move(handler)) {}

VideoDeviceMonitor::~VideoDeviceMonitor() {
    stop();
}

bool VideoDeviceMonitor::start() {
    // A second start while running creates no second monitor.
    if (thread_.joinable()) return true;
    udev* context = udev_new();
    if (!context) return false;
    udev_monitor* monitor = udev_monitor_new_from_netlink(context, "udev");
    udev_unref(context);  // the monitor keeps its own reference
    if (!monitor) return false;
    if (udev_monitor_filter_add_match_subsystem_devtype(monitor, "video4linux", nullptr) < 0 ||
        udev_monitor_enable_receiving(monitor) < 0) {
        udev_monitor_unref(monitor);
        return false;
    }
    stopFd_ = eventfd(0, EFD_CLOEXEC);
    if (stopFd_ < 0) {
        udev_monitor_unref(monitor);
        return false;
    }
    // The thread owns the monitor and unrefs it when its loop ends. The eventfd is passed by
    // value.
    thread_ = std::thread([this, monitor, fd = stopFd_] { run(monitor, fd); });
    return true;
}

void VideoDeviceMonitor::stop() {
    if (!thread_.joinable()) return;
    std::uint64_t one = 1;
    (void)::write(stopFd_, &one, sizeof one);
    // The thread is joined before the descriptor is closed, so its poll never sees a closed fd.
    thread_.join();
    ::close(stopFd_);
    stopFd_ = -1;
}

void VideoDeviceMonitor::run(udev_monitor* monitor, int stopFd) {
    pollfd fds[2] = {{udev_monitor_get_fd(monitor), POLLIN, 0}, {stopFd, POLLIN, 0}};
    for (;;) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        // Stop is checked first, so udev events still pending are abandoned.
        if (fds[1].revents) break;
        if (!(fds[0].revents & POLLIN)) continue;
        udev_device* device = udev_monitor_receive_device(monitor);
        if (!device) continue;
        const char* action = udev_device_get_action(device);
        if (action && isCaptureDevice(device)) {
            std::string_view what = action;
            if (what == "add" || what == "remove") {
                Notice::Kind kind = what == "add" ? Notice::Kind::connected : Notice::Kind::disconnected;
                // The node path is read before the device is unreferenced below.
                handler_(Notice{kind, udev_device_get_devnode(device)});
            }
        }
        udev_device_unref(device);
    }
    udev_monitor_unref(monitor);
}

std::vector<std::string> VideoDeviceMonitor::captureNodes() {
    std::vector<std::string> nodes;
    Udev context(udev_new(), udev_unref);
    if (!context) return nodes;
    std::unique_ptr<udev_enumerate, decltype(&udev_enumerate_unref)> enumerate(udev_enumerate_new(context.get()),
                                                                               udev_enumerate_unref);
    if (!enumerate || udev_enumerate_add_match_subsystem(enumerate.get(), "video4linux") < 0 ||
        udev_enumerate_scan_devices(enumerate.get()) < 0) {
        return nodes;
    }
    udev_list_entry* entry;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate.get())) {
        udev_device* device = udev_device_new_from_syspath(context.get(), udev_list_entry_get_name(entry));
        if (!device) continue;
        if (isCaptureDevice(device)) nodes.emplace_back(udev_device_get_devnode(device));
        udev_device_unref(device);
    }
    // Sorting is by string, so "/dev/video10" comes before "/dev/video2".
    std::sort(nodes.begin(), nodes.end());
    return nodes;
}

}  // namespace ostrel
