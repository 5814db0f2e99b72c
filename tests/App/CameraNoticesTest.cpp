/*
 * Checks that device notices posted from a non-GUI thread reach the connected and disconnected
 * signals on the GUI thread, in posting order, and only once the event loop runs.
 */
#include "App/CameraNotices.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <string>
#include <thread>
#include <vector>

namespace ostrel {
namespace {

TEST(CameraNoticesTest, NoticesFromTheMonitorThreadArriveInOrderOnTheGuiThread) {
    CameraNotices notices;
    std::vector<std::string> seen;
    bool allOnGuiThread = true;
    // Each handler records its kind and path and notes whether it ran on the application's main
    // thread.
    auto record = [&](const char* what) {
        return [&, what](const QString& path) {
            allOnGuiThread = allOnGuiThread && QThread::currentThread() == QCoreApplication::instance()->thread();
            seen.push_back(std::string(what) + " " + path.toStdString());
        };
    };
    QObject::connect(&notices, &CameraNotices::connected, record("connected"));
    QObject::connect(&notices, &CameraNotices::disconnected, record("disconnected"));

    using Kind = VideoDeviceMonitor::Notice::Kind;
    std::thread udev([&] {
        notices.post({Kind::connected, "/dev/video2"});
        notices.post({Kind::disconnected, "/dev/video0"});
    });
    udev.join();
    EXPECT_TRUE(seen.empty()) << "nothing runs on the posting thread";
    // Delivery is queued, so the handlers run only here; joining the posting thread first
    // guarantees both notices are already waiting.
    QCoreApplication::processEvents();

    EXPECT_EQ(seen, (std::vector<std::string>{"connected /dev/video2", "disconnected /dev/video0"}));
    EXPECT_TRUE(allOnGuiThread);
}

}  // namespace
}  // namespace ostrel
