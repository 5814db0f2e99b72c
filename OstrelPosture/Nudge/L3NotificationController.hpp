#pragma once
#include <QObject>
#include <QString>

#include "Domain/Nudge.hpp"

namespace ostrel {

// Posts nudges as desktop notifications once authorised; created not authorised, and only the settings window's
// switch asks for authorisation. (Placeholder: never posts.)
class L3NotificationController : public QObject {
    Q_OBJECT
public:
    explicit L3NotificationController(QObject* parent = nullptr);

    bool authorized() const { return authorized_; }

    // Asks the desktop's notification service whether it is there; the answer arrives later.
    void requestAuthorizationIfNeeded();

    // Posts a notification with the body text when authorised and answers true; otherwise posts nothing and
    // answers false.
    bool post(const NudgeKind& kind, const QString& bodyText);

private:
    bool authorized_ = false;
};

}  // namespace ostrel
