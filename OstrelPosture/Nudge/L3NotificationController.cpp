#include "Nudge/L3NotificationController.hpp"

namespace ostrel {

L3NotificationController::L3NotificationController(QObject* parent) : QObject(parent) {}

void L3NotificationController::requestAuthorizationIfNeeded() {}

bool L3NotificationController::post(const NudgeKind&, const QString&) {
    return false;
}

}  // namespace ostrel
