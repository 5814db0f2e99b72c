/*
 * Turns screen and camera changes into calls of the re-evaluation callback, each routed through
 * one CoalescedStep built over that same callback. start wires the application's screen signals,
 * each screen's geometry signal and, when present, the camera notices to the step, then calls the
 * callback directly once.
 */
#include "App/ContextObservation.hpp"

#include <QGuiApplication>
#include <QScreen>

#include "App/CameraNotices.hpp"
#include "Engine/MonitoringPipeline.hpp"

namespace ostrel {

ContextObservation::ContextObservation(CameraNotices* cameras, std::function<void()> reevaluate, QObject* parent)
    : QObject(parent), cameras_(cameras), reevaluate_(std::move(reevaluate)), step_(reevaluate_) {}

void ContextObservation::start() {
    if (started_) return;
    started_ = true;
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (app) {
        // A new screen's geometry is watched before the step runs, so later resizes of that screen
        // count too.
        connect(app, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
            watchScreen(screen);
            step_.trigger();
        });
        connect(app, &QGuiApplication::screenRemoved, &step_, &CoalescedStep::trigger);
        connect(app, &QGuiApplication::primaryScreenChanged, &step_, &CoalescedStep::trigger);
        for (QScreen* screen : QGuiApplication::screens()) watchScreen(screen);
    }
    if (cameras_) {
        connect(cameras_, &CameraNotices::connected, &step_, &CoalescedStep::trigger);
        connect(cameras_, &CameraNotices::disconnected, &step_, &CoalescedStep::trigger);
    }
    reevaluate_();
}

void ContextObservation::watchScreen(QScreen* screen) {
    connect(screen, &QScreen::geometryChanged, &step_, &CoalescedStep::trigger);
}

std::function<void(bool)> contextActivityForwarder(std::function<MonitoringPipeline*()> pipeline) {
    return [pipeline = std::move(pipeline)](bool active) {
        if (MonitoringPipeline* running = pipeline()) running->setContextMismatchActive(active);
    };
}

}  // namespace ostrel
