/*
 * Talks to the desktop notification service over D-Bus without blocking.
 * requestAuthorizationIfNeeded sends GetCapabilities and, from the answer, sets the authorised
 * flag and whether bodies take markup. post sends Notify only while authorised. Each reply lands
 * in a lambda on a QDBusPendingCallWatcher owned by the controller. An error or timeout on either
 * path turns authorisation off; a failed post also reports its kind through onPostFailed.
 */
#include "Nudge/L3NotificationController.hpp"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace ostrel {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

}  // namespace

L3NotificationController::L3NotificationController(QObject* parent)
    : L3NotificationController(QDBusConnection::sessionBus(), parent) {}

L3NotificationController::L3NotificationController(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)) {}

void L3NotificationController::setAuthorized(bool authorized) {
    // authorizedChanged fires only on a real change, so repeated answers stay silent.
    if (authorized_ == authorized) return;
    authorized_ = authorized;
    emit authorizedChanged(authorized_);
}

void L3NotificationController::requestAuthorizationIfNeeded() {
    if (!bus_.isConnected()) return;
    const QDBusMessage ask =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetCapabilities"));
    // The watcher is this controller's child: an answer after the controller is gone reaches no one.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(ask, replyTimeoutMs_), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        // The watcher is deleted once this slot returns, not inside it.
        call->deleteLater();
        const QDBusPendingReply<QStringList> reply = *call;
        if (reply.isError()) {
            setAuthorized(false);
            return;
        }
        // Kept for later posts; a service that does not list body-markup gets the text unescaped.
        bodyMarkup_ = reply.value().contains(QStringLiteral("body-markup"));
        setAuthorized(true);
    });
}

QString L3NotificationController::bodyForService(const QString& bodyText, bool serviceReadsMarkup) {
    // "a<b & c" becomes "a&lt;b &amp; c" when markup is read.
    if (!serviceReadsMarkup) return bodyText;
    QString escaped;
    // The size only reserves a floor: each escape grows the string past it.
    escaped.reserve(bodyText.size());
    for (const QChar c : bodyText) {
        if (c == QLatin1Char('&')) {
            escaped += QStringLiteral("&amp;");
        } else if (c == QLatin1Char('<')) {
            escaped += QStringLiteral("&lt;");
        } else if (c == QLatin1Char('>')) {
            escaped += QStringLiteral("&gt;");
        } else {
            escaped += c;
        }
    }
    return escaped;
}

bool L3NotificationController::post(const NudgeKind& kind, const QString& bodyText) {
    // Unauthorised posts send nothing, so the caller can fall back to the card on false.
    if (!authorized_) return false;
    const QString name = QString::fromLatin1(appName);
    QDBusMessage notify = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // The arguments follow the order of the Notify method's signature, one value each.
    notify << name                                                   // app_name
           << quint32(0)                                             // replaces_id: a new notification each time
           << QString()                                              // app_icon
           << name                                                   // summary
           << bodyForService(bodyText, bodyMarkup_)                  // body
           << QStringList()                                          // actions: none
           << QVariantMap{{QStringLiteral("suppress-sound"), true}}  // hints
           << qint32(-1);                                            // expire_timeout: the server's default
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(notify, replyTimeoutMs_), this);
    // kind is captured by value so the failure report still has it after post returns.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, kind](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        if (!call->isError()) return;
        setAuthorized(false);
        // A copy of the callback is taken and called only when it holds a target.
        if (auto failed = onPostFailed) failed(kind);
    });
    // True means sent, not delivered; a later failure arrives through the watcher.
    return true;
}

}  // namespace ostrel
