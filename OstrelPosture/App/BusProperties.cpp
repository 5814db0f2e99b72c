/*
 * Keeps a local copy of one D-Bus object's properties for a single interface. The constructor
 * subscribes to PropertiesChanged and to owner changes of the service, then starts a GetAll.
 * Fetched answers, change signals and the service's departure all pass through replace, which
 * compares old and new maps and emits changed with only the differing names.
 */
#include "App/BusProperties.hpp"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QSet>

namespace ostrel {

namespace {

constexpr const char* propertiesInterface = "org.freedesktop.DBus.Properties";

}  // namespace

BusProperties::BusProperties(const QDBusConnection& bus, const QString& service, const QString& path,
                             const QString& interface, int timeoutMs, QObject* parent)
    : QObject(parent), bus_(bus), service_(service), path_(path), interface_(interface), timeoutMs_(timeoutMs) {
    // Without a connection nothing is subscribed or fetched, so the copy stays empty and fetched
    // never fires.
    if (!bus_.isConnected()) return;
    bus_.connect(service_, path_, propertiesInterface, "PropertiesChanged", this,
                 SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)));
    auto* watcher = new QDBusServiceWatcher(service_, bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceRegistered, this, [this] { fetch(); });
    // Replacing with an empty map reports every name held so far as vanished.
    connect(watcher, &QDBusServiceWatcher::serviceUnregistered, this, [this] { replace({}); });
    fetch();
}

void BusProperties::fetch() {
    QDBusMessage call = QDBusMessage::createMethodCall(service_, path_, propertiesInterface, "GetAll");
    call << interface_;
    // A counter, not a flag: the constructor, a reappearing service and invalidations can overlap
    // fetches, and each answer decrements once.
    ++fetching_;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, timeoutMs_), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, &BusProperties::onFetched);
}

void BusProperties::onFetched(QDBusPendingCallWatcher* watcher) {
    watcher->deleteLater();
    --fetching_;
    const QDBusPendingReply<QVariantMap> reply = *watcher;
    // An error or timeout keeps the previous copy, yet fetched still fires.
    if (!reply.isError()) replace(reply.value());
    emit fetched();
}

void BusProperties::onPropertiesChanged(const QString& interface, const QVariantMap& changedValues,
                                        const QStringList& invalidated) {
    if (interface != interface_) return;
    QVariantMap values = values_;
    for (auto it = changedValues.begin(); it != changedValues.end(); ++it) values.insert(it.key(), it.value());
    for (const QString& name : invalidated) values.remove(name);
    replace(values);
    // Invalidated names arrive without values, so they read invalid until this fresh GetAll
    // answers.
    if (!invalidated.isEmpty()) fetch();
}

void BusProperties::replace(const QVariantMap& values) {
    QSet<QString> names;
    for (auto it = values.begin(); it != values.end(); ++it) {
        // A name new to the copy compares against an invalid QVariant, so it counts as changed.
        if (values_.value(it.key()) != it.value()) names.insert(it.key());
    }
    for (auto it = values_.begin(); it != values_.end(); ++it) {
        if (!values.contains(it.key())) names.insert(it.key());
    }
    values_ = values;
    if (!names.isEmpty()) emit changed(QStringList(names.begin(), names.end()));
}

}  // namespace ostrel
