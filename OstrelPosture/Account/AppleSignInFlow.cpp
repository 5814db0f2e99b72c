#include "Account/AppleSignInFlow.hpp"

#include <QCoreApplication>
#include <QMetaObject>

namespace ostrel {

void UnavailableAppleSignInFlow::requestIDToken(Done done) {
    // Answered from the event loop, like every other account answer, so callers see one order of events.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [done = std::move(done)] {
            done(failure(AuthError{AuthError::SigningUnavailable{std::string(unsignedBuildText)}}));
        },
        Qt::QueuedConnection);
}

}  // namespace ostrel
