#pragma once
#include <QDBusConnection>
#include <filesystem>
#include <initializer_list>
#include <memory>

#include "App/DisplayKind.hpp"
#include "App/SystemObservers.hpp"

class QScreen;

namespace ostrel {

class BusProperties;
class CameraNotices;
class CameraPermission;
class ScreenLockSources;

// Where the live desktop looks; tests point it at a private bus and a folder of their own.
struct LiveDesktopOptions {
    QDBusConnection systemBus = QDBusConnection::systemBus();
    QDBusConnection sessionBus = QDBusConnection::sessionBus();
    // How long a first fetch may take before it counts as unanswered.
    int busTimeoutMs = 2000;
    std::filesystem::path powerSupplyRoot = "/sys/class/power_supply";
};

// The live desktop behind the system observers: login1 and the screen savers for the lock, power-profiles-daemon
// (under its older and its newer name) for the power-saver profile, UPower for the lid, sysfs for a battery, the
// QScreens for displays, the application state for activation, the video-device notices and the camera
// permission.
//
// Every D-Bus value is fetched asynchronously as soon as this object is made and then followed from the
// services' change signals, so the probes answer at once from what has arrived (false for anything absent or
// unanswered) and nothing ever waits for a service. Make it early in start-up, so that the first values are
// there by the time the observers start; values that come later are sent as changes. GUI thread only.
class LiveDesktop final : public DesktopSignals {
    Q_OBJECT
public:
    using Options = LiveDesktopOptions;

    // The notices and the permission are shared with other parts of the application and must outlive this.
    LiveDesktop(CameraNotices& cameras, CameraPermission& permission, Options options = {}, QObject* parent = nullptr);
    ~LiveDesktop() override;

    // The six probes over this desktop. In end-to-end mode the caller replaces `cameraAuthorized`.
    SystemObservers::Probes probes();

    bool lowPower() const;
    bool lidPresent() const;
    bool lidClosed() const;
    DisplaysPresent displays() const;

    // Whether any first fetch or session lookup is still waiting for its answer.
    bool busy() const;

signals:
    // A fetch or lookup ended.
    void busSettled();

private:
    void watchScreen(QScreen* screen);
    void watch(BusProperties& properties, std::initializer_list<const char*> names, void (DesktopSignals::*notice)());

    CameraPermission& permission_;
    const Options options_;
    std::unique_ptr<ScreenLockSources> lock_;
    std::unique_ptr<BusProperties> profiles_;
    std::unique_ptr<BusProperties> upowerProfiles_;
    std::unique_ptr<BusProperties> upower_;
};

}  // namespace ostrel
