#pragma once
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

class QDBusPendingCallWatcher;

namespace ostrel {

// The properties of one object of a D-Bus service, kept as a local copy that is read without waiting: fetched
// asynchronously (with a short timeout) when created and whenever the service appears, updated from the
// service's PropertiesChanged, dropped when the service goes away. A service that is absent or does not answer
// simply leaves the copy empty. Only signals sent by the owner of the service's name are taken.
class BusProperties final : public QObject {
    Q_OBJECT
public:
    BusProperties(const QDBusConnection& bus, const QString& service, const QString& path, const QString& interface,
                  int timeoutMs, QObject* parent = nullptr);

    // The property's current value; invalid when unknown.
    QVariant value(const QString& name) const { return values_.value(name); }
    // Whether a fetch is still waiting for its answer.
    bool fetching() const { return fetching_ > 0; }

signals:
    // The named properties changed, appeared or vanished.
    void changed(const QStringList& names);
    // A fetch ended, answered or not.
    void fetched();

private slots:
    void onPropertiesChanged(const QString& interface, const QVariantMap& changedValues,
                             const QStringList& invalidated);

private:
    void fetch();
    void onFetched(QDBusPendingCallWatcher* watcher);
    void replace(const QVariantMap& values);

    QDBusConnection bus_;
    const QString service_;
    const QString path_;
    const QString interface_;
    const int timeoutMs_;
    QVariantMap values_;
    int fetching_ = 0;
};

}  // namespace ostrel
