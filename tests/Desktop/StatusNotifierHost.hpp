#pragma once
// A StatusNotifier tray host, as the trays of KDE Plasma and GNOME's AppIndicator extension are: on a bus connection
// of its own it finds the items the watcher lists and works an item's menu through com.canonical.dbusmenu as a host
// does when the user opens the menu and clicks an entry: AboutToShow, GetLayout, then Event(id, "clicked"). Run under
// scripts/with-desktop --status-watcher. The item may live in the test's own process, so every call waits for its
// reply with the event loop turning.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusReply>
#include <QDBusVariant>
#include <QStringList>
#include <optional>
#include <vector>

#include "WaitUntil.hpp"
#include "XInput.hpp"

namespace ostrel::test {

class StatusNotifierHost {
public:
    StatusNotifierHost() : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName)) {}
    ~StatusNotifierHost() { QDBusConnection::disconnectFromBus(connectionName); }
    StatusNotifierHost(const StatusNotifierHost&) = delete;
    StatusNotifierHost& operator=(const StatusNotifierHost&) = delete;

    // The bus name and object path of the item of the process `pid` (this one's by default) while the watcher lists
    // it and its bus name is owned (an item of an earlier test may still be listed for a moment after its name
    // went); none otherwise.
    std::optional<std::pair<QString, QString>> itemOf(qint64 pid = QCoreApplication::applicationPid()) {
        QDBusMessage get = QDBusMessage::createMethodCall(
            QStringLiteral("org.kde.StatusNotifierWatcher"), QStringLiteral("/StatusNotifierWatcher"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << QStringLiteral("org.kde.StatusNotifierWatcher") << QStringLiteral("RegisteredStatusNotifierItems");
        const QDBusMessage reply = call(get);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
        for (const QString& entry : reply.arguments().first().value<QDBusVariant>().variant().toStringList()) {
            const QString service = entry.section(QLatin1Char('/'), 0, 0);
            const QDBusReply<uint> owner = bus_.interface()->servicePid(service);
            if (owner.isValid() && owner.value() == pid)
                return std::pair{service, entry.mid(service.size())};
        }
        return std::nullopt;
    }

    // Opens the menu of the item of the process `pid` (this one's by default) as a host shows it and clicks its
    // entry labelled `label`. Fails the test when there is no item or no such entry.
    void clickMenuEntry(const QString& label, qint64 pid = QCoreApplication::applicationPid()) {
        std::optional<std::pair<QString, QString>> item;
        ASSERT_TRUE(waitUntil([&] { return (item = itemOf(pid)).has_value(); }, patienceMs))
            << "the watcher lists no item of the process";
        QDBusMessage get = QDBusMessage::createMethodCall(item->first, item->second,
                                                          QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Get"));
        get << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("Menu");
        const QDBusMessage menuReply = call(get);
        ASSERT_EQ(menuReply.type(), QDBusMessage::ReplyMessage) << menuReply.errorMessage().toStdString();
        const QString menu =
            menuReply.arguments().value(0).value<QDBusVariant>().variant().value<QDBusObjectPath>().path();
        ASSERT_FALSE(menu.isEmpty()) << "the item has no menu";

        const QDBusMessage shown = call(menuCall(item->first, menu, QStringLiteral("AboutToShow"), {0}));
        ASSERT_EQ(shown.type(), QDBusMessage::ReplyMessage) << shown.errorMessage().toStdString();
        const QDBusMessage layout =
            call(menuCall(item->first, menu, QStringLiteral("GetLayout"), {0, -1, QStringList()}));
        ASSERT_EQ(layout.type(), QDBusMessage::ReplyMessage) << layout.errorMessage().toStdString();
        std::vector<std::pair<int, QString>> entries;
        collectEntries(layout.arguments().value(1).value<QDBusArgument>(), entries);
        std::optional<int> id;
        for (const auto& [entryId, entryLabel] : entries)
            if (entryLabel == label) id = entryId;
        ASSERT_TRUE(id) << "the menu has no entry " << label.toStdString();

        const QDBusMessage clicked =
            call(menuCall(item->first, menu, QStringLiteral("Event"),
                          {*id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u}));
        ASSERT_EQ(clicked.type(), QDBusMessage::ReplyMessage) << clicked.errorMessage().toStdString();
    }

private:
    static constexpr const char* connectionName = "status-notifier-host";

    static QDBusMessage menuCall(const QString& service, const QString& path, const QString& method,
                                 const QVariantList& arguments) {
        QDBusMessage message =
            QDBusMessage::createMethodCall(service, path, QStringLiteral("com.canonical.dbusmenu"), method);
        message.setArguments(arguments);
        return message;
    }

    // The ids and labels of a layout's entry (ia{sv}av) and of every entry under it.
    static void collectEntries(const QDBusArgument& layout, std::vector<std::pair<int, QString>>& entries) {
        int id = 0;
        QVariantMap properties;
        layout.beginStructure();
        layout >> id >> properties;
        entries.emplace_back(id, properties.value(QStringLiteral("label")).toString());
        layout.beginArray();
        while (!layout.atEnd()) {
            QDBusVariant child;
            layout >> child;
            collectEntries(child.variant().value<QDBusArgument>(), entries);
        }
        layout.endArray();
        layout.endStructure();
    }

    QDBusMessage call(const QDBusMessage& message) {
        const QDBusPendingCall pending = bus_.asyncCall(message, patienceMs);
        waitUntil([&] { return pending.isFinished(); }, patienceMs);
        return pending.reply();
    }

    QDBusConnection bus_;
};

}  // namespace ostrel::test
