#include "Onboarding/CameraAccess.hpp"

#include <QCoreApplication>
#include <QPointer>

#include "App/CameraConsent.hpp"
#include "Engine/Devices/CameraFrameSource.hpp"

namespace ostrel {

void requestCameraAccess(CameraConsent& consent, Executor& worker, std::shared_ptr<CaptureBackend> backend,
                         QObject* context, std::function<void(bool granted)> done) {
    consent.grant();
    worker.post([context = QPointer<QObject>(context), backend = std::move(backend), done = std::move(done)] {
        const bool granted =
            CameraFrameSource::authorization([] { return true; }, *backend) == CameraAuthorization::authorized;
        // Back through the application object, which outlives every worker job; the context is looked at there.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [context, done, granted] {
                if (context) done(granted);
            },
            Qt::QueuedConnection);
    });
}

}  // namespace ostrel
