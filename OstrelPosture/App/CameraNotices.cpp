#include "App/CameraNotices.hpp"

namespace ostrel {

CameraNotices::CameraNotices(QObject* parent)
    : QObject(parent), monitor_([this](const VideoDeviceMonitor::Notice& notice) { post(notice); }) {}

CameraNotices::~CameraNotices() {
    monitor_.stop();
}

bool CameraNotices::start() {
    return monitor_.start();
}

void CameraNotices::post(const VideoDeviceMonitor::Notice& notice) {
    // Qt drops events queued for an object once it is destroyed, and the monitor's thread is joined first.
    QMetaObject::invokeMethod(
        this,
        [this, notice] {
            const QString path = QString::fromStdString(notice.devicePath);
            if (notice.kind == VideoDeviceMonitor::Notice::Kind::connected) {
                emit connected(path);
            } else {
                emit disconnected(path);
            }
        },
        Qt::QueuedConnection);
}

}  // namespace ostrel
