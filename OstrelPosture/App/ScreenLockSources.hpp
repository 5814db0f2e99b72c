#pragma once
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QDBusPendingCall;

namespace ostrel {

class BusProperties;

// Every word on the screen lock that the desktop offers, as one signal: the `LockedHint` of this process's login
// session (login1 on the system bus) and the screen savers' `ActiveChanged` on the session bus (the freedesktop
// name at both of its paths, and GNOME's). login1's `Lock` and `Unlock` signals ask a locker to act and are not
// the fact, so they are not used. Nothing here waits for a reply.
class ScreenLockSources final : public QObject {
    Q_OBJECT
public:
    ScreenLockSources(const QDBusConnection& systemBus, const QDBusConnection& sessionBus, int timeoutMs,
                      QObject* parent = nullptr);
    ~ScreenLockSources() override;

    // Whether the session is still being looked up or its properties fetched.
    bool busy() const;

signals:
    void lockReported(bool locked);
    // A lookup or fetch ended.
    void settled();

private slots:
    void onSaverActiveChanged(bool active);

private:
    void findSession();
    void findAutoSession();
    void follow(const QString& sessionPath);
    void await(const QDBusPendingCall& call, std::function<void(const QDBusPendingCall&)> done);

    QDBusConnection systemBus_;
    const int timeoutMs_;
    int waiting_ = 0;
    std::unique_ptr<BusProperties> session_;
};

}  // namespace ostrel
