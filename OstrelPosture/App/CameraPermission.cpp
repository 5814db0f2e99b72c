/*
 * Answers camera authorization on the GUI thread from the last device check; each check runs on
 * the worker, and its result comes back on the GUI thread. checking_ and checkAgain_ allow at most
 * one check at a time: a refresh during a check starts one more when the result arrives.
 */
#include "App/CameraPermission.hpp"

#include <QCoreApplication>
#include <QPointer>

#include "Engine/Devices/CameraFrameSource.hpp"

namespace ostrel {

CameraPermission::CameraPermission(ConsentProvider consent, Executor& worker, std::shared_ptr<CaptureBackend> backend,
                                   QObject* parent)
    : QObject(parent), consent_(std::move(consent)), worker_(worker), backend_(std::move(backend)) {
    if (consent_ && consent_()) refresh();
}

bool CameraPermission::authorized() {
    if (!consent_ || !consent_()) return false;
    // The answer is taken before the refresh, so it comes from the previous check, or counts as
    // true before any check has returned.
    const bool answer = devicesAllow_.value_or(true);
    refresh();
    return answer;
}

void CameraPermission::refresh() {
    if (checking_) {
        checkAgain_ = true;
        return;
    }
    checking_ = true;
    // The result comes back through the application object, which outlives every worker job; the pointer tells
    // whether this object is still there when it arrives.
    worker_.post([self = QPointer<CameraPermission>(this), backend = backend_] {
        // Consent was already checked on the GUI thread, so the device check gets a consent that
        // is always true.
        const bool allow =
            CameraFrameSource::authorization([] { return true; }, *backend) == CameraAuthorization::authorized;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, allow] {
                if (self) self->apply(allow);
            },
            Qt::QueuedConnection);
    });
}

void CameraPermission::apply(bool devicesAllow) {
    checking_ = false;
    const bool before = devicesAllow_.value_or(true);
    devicesAllow_ = devicesAllow;
    if (checkAgain_) {
        checkAgain_ = false;
        refresh();
    }
    if (devicesAllow != before) emit changed();
}

}  // namespace ostrel
