// The application on the desktop as users of KDE Plasma or GNOME have it (run under scripts/with-desktop
// --window-manager --status-watcher): its tray item is a StatusNotifier item, which the watcher lists.
#include <gtest/gtest.h>

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include "AppProcess.hpp"
#include "TempDir.hpp"

namespace ostrel::test {
namespace {

// The launch's smoke check finds the item the watcher lists, and the application says nothing on standard error
// but its own lines: none of Qt's warnings on the way of the StatusNotifier item and its menu over D-Bus.
TEST(StatusNotifierTrayTest, TheSmokeCheckFindsTheItemAndNothingButOurLinesIsSaid) {
    TempDir dir;
    AppProcess app(dir.path());
    const QProcessEnvironment desktop = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS", "DBUS_SYSTEM_BUS_ADDRESS"})
        app.env.insert(name, desktop.value(name));
    app.env.insert("QT_QPA_PLATFORM", "xcb");
    app.env.insert("OSTREL_TEST", "1");
    app.env.insert("OSTREL_SMOKE", "1");
    app.start();
    ASSERT_TRUE(app.process.waitForFinished(30000)) << app.standardError();
    EXPECT_EQ(app.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.process.exitCode(), 0) << app.standardError();
    const QStringList lines = QString::fromStdString(app.standardError()).split('\n', Qt::SkipEmptyParts);
    EXPECT_TRUE(lines.contains(QStringLiteral("OSTREL_SMOKE: statusItem OK"))) << app.standardError();
    for (const QString& line : lines) EXPECT_TRUE(line.startsWith(QStringLiteral("OSTREL"))) << line.toStdString();
}

}  // namespace
}  // namespace ostrel::test
