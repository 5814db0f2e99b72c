/*
 * Checks that showInFiles asks whoever owns org.freedesktop.FileManager1 on the session bus to
 * show a folder, by sending ShowItems. A fake file manager is registered on a second connection,
 * and the Qt event loop is pumped until the call arrives. The fake answers each ShowItems so the
 * sender's call completes, and it records the string list in the first argument. It refuses any
 * other member.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QElapsedTimer>

#include "Settings/SettingsView/DataFolders.hpp"
#include "TempDir.hpp"

namespace ostrel {
namespace {

// A file manager on the private bus that records what it was asked to show.
class FakeFileManager final : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        // Returning false leaves every other member unhandled by this object.
        if (message.member() != QLatin1String("ShowItems")) return false;
        shown.append(message.arguments().value(0).toStringList());
        // The reply ends the sender's pending call.
        connection.send(message.createReply());
        return true;
    }
    QStringList shown;
};

TEST(ShowInFilesTest, AsksTheFileManagerToShowTheDaysFolder) {
    // A separately named connection owns the service name, so the name and the connection can be
    // dropped at the end without touching any other connection.
    QDBusConnection service = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-fm"));
    ASSERT_TRUE(service.isConnected());
    FakeFileManager manager;
    ASSERT_TRUE(service.registerVirtualObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager));
    ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.FileManager1")));

    test::TempDir dir;
    const std::filesystem::path days = dir.path() / "days folder";
    std::filesystem::create_directories(days);
    showInFiles(days);
    QElapsedTimer waited;
    waited.start();
    // The incoming call reaches the virtual object only while events are processed, so the loop
    // runs in 50 ms slices for at most 5 s.
    while (manager.shown.isEmpty() && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_EQ(manager.shown.size(), 1);
    // The folder goes out as a file URL with its space percent-encoded: "days folder" becomes
    // "days%20folder".
    EXPECT_EQ(manager.shown[0].toStdString(), "file://" + dir.path().string() + "/days%20folder");
    service.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-fm"));
}

}  // namespace
}  // namespace ostrel
