/*
 * Gathers screen-lock reports from two buses into lockReported. On the session bus it takes the
 * screen savers' ActiveChanged signals, subscribed at construction. On the system bus it takes the
 * login session's LockedHint. The session is found without blocking: first GetSessionByPID, then,
 * after an error other than an absent or silent service, the "auto" session's Id resolved through
 * GetSession. Each call goes through await, which counts pending replies so busy() and settled()
 * show when the lookups are done; follow then hands the path to BusProperties.
 */
#include "App/ScreenLockSources.hpp"

#include <unistd.h>

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

#include "App/BusProperties.hpp"

namespace ostrel {

namespace {

const QString login1 = QStringLiteral("org.freedesktop.login1");
const QString login1Path = QStringLiteral("/org/freedesktop/login1");
const QString managerInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString sessionInterface = QStringLiteral("org.freedesktop.login1.Session");
const QString lockedHint = QStringLiteral("LockedHint");

struct Saver {
    const char* service;
    const char* path;
    const char* interface;
};
// Every entry is subscribed, and whichever of them the desktop provides sends the signal.
constexpr Saver savers[] = {
    {"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver"},
    {"org.freedesktop.ScreenSaver", "/ScreenSaver", "org.freedesktop.ScreenSaver"},
    {"org.gnome.ScreenSaver", "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver"},
};

}  // namespace

ScreenLockSources::ScreenLockSources(const QDBusConnection& systemBus, const QDBusConnection& sessionBus, int timeoutMs,
                                     QObject* parent)
    : QObject(parent), systemBus_(systemBus), timeoutMs_(timeoutMs) {
    if (sessionBus.isConnected()) {
        for (const Saver& saver : savers) {
            // A copy is made here, since connect is not const and the parameter is a const
            // reference.
            QDBusConnection(sessionBus)
                .connect(saver.service, saver.path, saver.interface, "ActiveChanged", this,
                         SLOT(onSaverActiveChanged(bool)));
        }
    }
    if (systemBus_.isConnected()) findSession();
}

ScreenLockSources::~ScreenLockSources() = default;

bool ScreenLockSources::busy() const {
    // waiting_ covers the session lookups, and fetching() covers the reads BusProperties makes
    // after follow.
    return waiting_ > 0 || (session_ && session_->fetching());
}

void ScreenLockSources::onSaverActiveChanged(bool active) {
    emit lockReported(active);
}

void ScreenLockSources::await(const QDBusPendingCall& call, std::function<void(const QDBusPendingCall&)> done) {
    ++waiting_;
    auto* watcher = new QDBusPendingCallWatcher(call, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, done = std::move(done)](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                // The count drops before done runs, so a nested await made inside done
                // (findAutoSession's GetSession) is already counted when settled fires after it.
                // This keeps busy() true until the whole chain ends.
                --waiting_;
                done(*finished);
                emit settled();
            });
}

// The session this process runs in; a process started outside any session (a user service) follows the
// session login1 calls "auto", the user's graphical one.
void ScreenLockSources::findSession() {
    QDBusMessage call = QDBusMessage::createMethodCall(login1, login1Path, managerInterface, "GetSessionByPID");
    call << static_cast<uint>(::getpid());
    await(systemBus_.asyncCall(call, timeoutMs_), [this](const QDBusPendingCall& done) {
        const QDBusPendingReply<QDBusObjectPath> reply = done;
        if (reply.isError()) {
            // Only a refusal is worth a second question; a service that is absent or silent stays so.
            if (reply.error().type() != QDBusError::ServiceUnknown && reply.error().type() != QDBusError::NoReply &&
                reply.error().type() != QDBusError::Timeout) {
                findAutoSession();
            }
            return;
        }
        follow(reply.value().path());
    });
}

void ScreenLockSources::findAutoSession() {
    QDBusMessage call = QDBusMessage::createMethodCall(login1, login1Path + QStringLiteral("/session/auto"),
                                                       QStringLiteral("org.freedesktop.DBus.Properties"), "Get");
    call << sessionInterface << QStringLiteral("Id");
    await(systemBus_.asyncCall(call, timeoutMs_), [this](const QDBusPendingCall& done) {
        const QDBusPendingReply<QDBusVariant> id = done;
        if (id.isError()) return;
        // Signals carry the session's own path, not the "auto" alias, so ask for it.
        QDBusMessage lookup = QDBusMessage::createMethodCall(login1, login1Path, managerInterface, "GetSession");
        lookup << id.value().variant().toString();
        await(systemBus_.asyncCall(lookup, timeoutMs_), [this](const QDBusPendingCall& found) {
            const QDBusPendingReply<QDBusObjectPath> reply = found;
            if (!reply.isError()) follow(reply.value().path());
        });
    });
}

void ScreenLockSources::follow(const QString& sessionPath) {
    // follow runs at most once, because a successful GetSessionByPID and the "auto" fallback
    // exclude each other.
    session_ = std::make_unique<BusProperties>(systemBus_, login1, sessionPath, sessionInterface, timeoutMs_);
    connect(session_.get(), &BusProperties::changed, this, [this](const QStringList& names) {
        const QVariant locked = session_->value(lockedHint);
        // Only a change that names LockedHint and comes with a known value is reported; other
        // session properties are ignored.
        if (names.contains(lockedHint) && locked.isValid()) emit lockReported(locked.toBool());
    });
    // A finished property read counts as settled, so a caller watching busy() learns when the
    // first fetch ends.
    connect(session_.get(), &BusProperties::fetched, this, &ScreenLockSources::settled);
}

}  // namespace ostrel
