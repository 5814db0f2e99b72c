// A StatusNotifier watcher on the session bus, as the trays of KDE Plasma and of GNOME's AppIndicator extension run
// one: it owns org.kde.StatusNotifierWatcher, says a host is registered, so Qt's system tray icon registers a
// StatusNotifierItem (with its menu as com.canonical.dbusmenu) instead of looking for an XEmbed tray, and lists the
// items registered with it until their bus names go. The tests play the host themselves, over the bus.
//
// Prints "ready" on standard output once the name is owned, then runs until it is ended.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QStringList>
#include <cstdio>

namespace {

const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString defaultItemPath = QStringLiteral("/StatusNotifierItem");

class StatusNotifierWatcher final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredItems)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)

public:
    explicit StatusNotifierWatcher(const QDBusConnection& bus) : owners_(this) {
        owners_.setConnection(bus);
        owners_.setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
        connect(&owners_, &QDBusServiceWatcher::serviceUnregistered, this, &StatusNotifierWatcher::ownerGone);
    }

    QStringList registeredItems() const { return items_; }
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }

public slots:
    // An item names its bus name (its objects at the usual path) or, from its own connection, an object path.
    void RegisterStatusNotifierItem(const QString& serviceOrPath) {
        const bool isPath = serviceOrPath.startsWith(QLatin1Char('/'));
        const QString service = isPath ? message().service() : serviceOrPath;
        const QString entry = service + (isPath ? serviceOrPath : defaultItemPath);
        if (items_.contains(entry)) return;
        items_.append(entry);
        owners_.addWatchedService(service);
        emit StatusNotifierItemRegistered(entry);
    }
    void RegisterStatusNotifierHost(const QString&) {}

signals:
    void StatusNotifierItemRegistered(const QString& entry);
    void StatusNotifierItemUnregistered(const QString& entry);
    void StatusNotifierHostRegistered();

private:
    void ownerGone(const QString& service) {
        owners_.removeWatchedService(service);
        for (qsizetype at = items_.size() - 1; at >= 0; --at) {
            const QString entry = items_.at(at);
            if (entry.section(QLatin1Char('/'), 0, 0) != service) continue;
            items_.removeAt(at);
            emit StatusNotifierItemUnregistered(entry);
        }
    }

    QStringList items_;
    QDBusServiceWatcher owners_;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::fputs("no session bus\n", stderr);
        return 1;
    }
    StatusNotifierWatcher watcher(bus);
    if (!bus.registerObject(watcherPath, &watcher,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                                QDBusConnection::ExportAllProperties) ||
        !bus.registerService(watcherService)) {
        std::fputs("cannot own org.kde.StatusNotifierWatcher\n", stderr);
        return 1;
    }
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    return app.exec();
}

#include "FakeStatusWatcher.moc"
