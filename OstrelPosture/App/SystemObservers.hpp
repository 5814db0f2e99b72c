#pragma once
#include <QObject>
#include <functional>
#include <optional>

#include "Domain/RunConditions.hpp"

namespace ostrel {

// The one source of desktop happenings the system observers listen to. The application passes the live adapters
// (`LiveDesktop`); tests pass a plain instance and emit its signals themselves. Every signal arrives on the GUI
// thread.
class DesktopSignals : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    // One source's word on the screen lock: a session's lock hint, or a screen saver turning on or off.
    void lockReported(bool locked);
    // The power profile may have changed.
    void powerStateChanged();
    // Screens came, went or moved, or the lid or the machine's portability changed.
    void screenParametersChanged();
    void cameraConnected();
    void cameraDisconnected();
    // The application became the active one.
    void applicationActivated();
    // A background check of the camera permission turned its answer around.
    void cameraPermissionChanged();
};

// Tells the engine about the state of the machine that decides whether posture can be watched at all: screen
// lock, the power-saver profile, clamshell use, cameras coming and going and the camera permission. It turns what
// the source reports and what the probes answer into run events for `submit`, sending each change once.
//
// GUI thread only: construction, start(), recheckPermission(), the handlers and every call of `submit`.
class SystemObservers final : public QObject {
    Q_OBJECT
public:
    using Submit = std::function<void(const RunEvent&)>;

    // Questions about the machine's state now. An empty probe, like one that cannot read the system, answers
    // false.
    struct Probes {
        std::function<bool()> lowPower;
        std::function<bool()> hasBuiltinDisplay;
        std::function<bool()> hasExternalDisplay;
        std::function<bool()> devicesPresent;
        std::function<bool()> cameraAuthorized;
        std::function<bool()> isPortable;
    };

    // Nothing is sent before start(). The source must outlive the calls to start().
    SystemObservers(Submit submit, DesktopSignals& source, Probes probes, QObject* parent = nullptr);

    // Listens to the source and makes the first pass: the power state, the permission, the clamshell rule, and
    // `cameraGone` when there is no camera. Once; later calls do nothing.
    void start();
    // Sends `permissionGranted` or `permissionDenied` when the permission differs from the one last sent.
    void recheckPermission();

private:
    void reportLock(bool locked);
    void emitLowPowerIfChanged();
    void evaluateClamshell();
    void cameraDisconnected();
    void send(RunEvent event);
    static bool ask(const std::function<bool()>& probe) { return probe && probe(); }

    const Submit submit_;
    DesktopSignals& source_;
    const Probes probes_;
    bool started_ = false;
    bool clamshell_ = false;
    // One flag over every lock source: a single lock is usually reported by two or three of them.
    bool locked_ = false;
    std::optional<bool> lastPermissionAuthorized_;
    std::optional<bool> lastLowPower_;
};

}  // namespace ostrel
