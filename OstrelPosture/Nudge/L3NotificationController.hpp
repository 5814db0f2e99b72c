#pragma once
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <functional>

#include "Domain/Nudge.hpp"

namespace ostrel {

// Posts level-L3 nudges as silent desktop notifications (org.freedesktop.Notifications). There is no permission
// prompt on the desktop: "authorised" means the notification service answered. Created not authorised; only the
// settings window's switch asks (requestAuthorizationIfNeeded), so after every launch L3 nudges show the card
// until it is asked again. A notification that the service refuses, or does not answer within replyTimeoutMs, is
// reported through onPostFailed and turns authorisation off.
class L3NotificationController : public QObject {
    Q_OBJECT
public:
    static constexpr const char* appName = "Ostrel Posture";
    static constexpr int defaultReplyTimeoutMs = 3000;

    // On the session bus; without one nothing is ever asked.
    explicit L3NotificationController(QObject* parent = nullptr);
    L3NotificationController(QDBusConnection bus, QObject* parent = nullptr);

    bool authorized() const { return authorized_; }

    // Asks the notification service for its capabilities without waiting: an answer authorises, an error does not.
    // Asked again on every call. Without a session bus it asks nothing and changes nothing.
    void requestAuthorizationIfNeeded();

    // When authorised: sends the notification (title "Ostrel Posture", `bodyText`, no sound, a new one each time)
    // without waiting and answers true; otherwise sends nothing and answers false.
    bool post(const NudgeKind& kind, const QString& bodyText);

    // Called with the kind of a posted notification that the service refused or left unanswered; the nudge
    // routing shows the card for it instead.
    std::function<void(const NudgeKind&)> onPostFailed = [](const NudgeKind&) {};

    void setReplyTimeoutMs(int timeoutMs) { replyTimeoutMs_ = timeoutMs; }

    // The body as sent: with `&`, `<` and `>` escaped when the service reads markup in bodies.
    static QString bodyForService(const QString& bodyText, bool serviceReadsMarkup);

signals:
    void authorizedChanged(bool authorized);

private:
    void setAuthorized(bool authorized);

    QDBusConnection bus_;
    bool authorized_ = false;
    bool bodyMarkup_ = false;
    int replyTimeoutMs_ = defaultReplyTimeoutMs;
};

}  // namespace ostrel
