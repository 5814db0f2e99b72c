#pragma once
#include <QObject>
#include <QString>

#include "Engine/Devices/VideoDeviceMonitor.hpp"

namespace ostrel {

// The video-device monitor's connect and disconnect notices as Qt signals on the GUI thread. The monitor calls
// from a udev thread of its own; each notice is queued to this object's thread, so receivers never run there.
class CameraNotices final : public QObject {
    Q_OBJECT
public:
    explicit CameraNotices(QObject* parent = nullptr);
    ~CameraNotices() override;  // stops the monitor before any queued notice could outlive this object

    // Starts watching; false when udev cannot be watched here (the signals then simply never fire).
    bool start();

    // Queues one notice to this object's thread; safe from any thread (the monitor's handler).
    void post(const VideoDeviceMonitor::Notice& notice);

signals:
    void connected(const QString& devicePath);
    void disconnected(const QString& devicePath);

private:
    VideoDeviceMonitor monitor_;
};

}  // namespace ostrel
