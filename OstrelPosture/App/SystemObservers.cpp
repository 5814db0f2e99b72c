/*
 * Turns desktop signals and probe answers into run events for the engine. start connects the
 * source's signals to handlers and makes a first pass; each handler keeps the last value it sent
 * (lock, low power, permission, clamshell) and sends only a change. Camera connection and
 * disconnection are not deduplicated: a connect always sends CameraFreed, and a disconnect sends
 * CameraGone whenever no device is left.
 */
#include "App/SystemObservers.hpp"

namespace ostrel {

SystemObservers::SystemObservers(Submit submit, DesktopSignals& source, Probes probes, QObject* parent)
    : QObject(parent), submit_(std::move(submit)), source_(source), probes_(std::move(probes)) {}

void SystemObservers::start() {
    if (started_) return;
    started_ = true;

    // The connections end with this object, so no handler runs after it is gone.
    connect(&source_, &DesktopSignals::lockReported, this, &SystemObservers::reportLock);
    connect(&source_, &DesktopSignals::powerStateChanged, this, &SystemObservers::emitLowPowerIfChanged);
    connect(&source_, &DesktopSignals::screenParametersChanged, this, &SystemObservers::evaluateClamshell);
    connect(&source_, &DesktopSignals::cameraConnected, this, [this] { send({RunEvent::CameraFreed{}}); });
    connect(&source_, &DesktopSignals::cameraDisconnected, this, &SystemObservers::cameraDisconnected);
    connect(&source_, &DesktopSignals::applicationActivated, this, &SystemObservers::recheckPermission);
    connect(&source_, &DesktopSignals::cameraPermissionChanged, this, &SystemObservers::recheckPermission);

    // lastLowPower_ and lastPermissionAuthorized_ start empty, so this first pass always sends
    // both.
    emitLowPowerIfChanged();
    recheckPermission();
    evaluateClamshell();
    if (!ask(probes_.devicesPresent)) send({RunEvent::CameraGone{}});
}

void SystemObservers::recheckPermission() {
    const bool authorized = ask(probes_.cameraAuthorized);
    // The empty optional makes the first check send granted or denied whatever it answers.
    if (lastPermissionAuthorized_ == authorized) return;
    lastPermissionAuthorized_ = authorized;
    send(authorized ? RunEvent{RunEvent::PermissionGranted{}} : RunEvent{RunEvent::PermissionDenied{}});
}

void SystemObservers::reportLock(bool locked) {
    // locked_ starts false, so an unlock report before any lock sends nothing.
    if (locked == locked_) return;
    locked_ = locked;
    send(locked ? RunEvent{RunEvent::ScreenLocked{}} : RunEvent{RunEvent::ScreenUnlocked{}});
}

void SystemObservers::emitLowPowerIfChanged() {
    const bool on = ask(probes_.lowPower);
    if (lastLowPower_ == on) return;
    lastLowPower_ = on;
    send({RunEvent::LowPowerChanged{on}});
}

void SystemObservers::evaluateClamshell() {
    // Example: a portable machine with no built-in display and an external one sends LidClosed;
    // once the built-in display answers again, the branch below sends LidOpened.
    if (ask(probes_.isPortable) && !ask(probes_.hasBuiltinDisplay)) {
        // The lid is shut (or the panel is off) exactly when an external display carries on.
        const bool closed = ask(probes_.hasExternalDisplay);
        if (closed == clamshell_) return;
        clamshell_ = closed;
        send(closed ? RunEvent{RunEvent::LidClosed{}} : RunEvent{RunEvent::LidOpened{}});
        return;
    }
    if (clamshell_) {
        clamshell_ = false;
        send({RunEvent::LidOpened{}});
    }
}

void SystemObservers::cameraDisconnected() {
    // A disconnect while another camera is still present sends nothing.
    if (!ask(probes_.devicesPresent)) send({RunEvent::CameraGone{}});
}

void SystemObservers::send(RunEvent event) {
    // Without a submit function every event is dropped.
    if (submit_) submit_(event);
}

}  // namespace ostrel
