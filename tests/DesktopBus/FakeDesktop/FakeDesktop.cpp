// A stand-in for the desktop's system services on a private bus, for the tests of the system observers' live
// adapters. It owns login1 (the manager and one session with `LockedHint`), both screen-saver names, the power
// profiles under their older and newer names and UPower's lid, all on the one bus it connects to (the tests point
// the session and the system bus at the same private bus).
//
// Options: --profiles=both|hadess|upower (which power-profile names to own), --profile=NAME (the first profile),
// --outside-session (GetSessionByPID refuses, as for a process started outside any login session).
// Commands, one a line on standard input: lock, unlock, saver on|off, saver-alt on|off (the older path),
// gnome-saver on|off, profile NAME, lid open|closed, quit. It answers "ready" once its names are owned and
// "ok <command>" after acting on each command, after the signals have been sent.
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QSocketNotifier>
#include <QStringList>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace {

// The interface that each object's Get and GetAll answer on, and that its PropertiesChanged
// signals are sent from.
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// One object with one interface: its properties, read through org.freedesktop.DBus.Properties, and methods.
class FakeObject final : public QDBusVirtualObject {
public:
    using Method = std::function<QDBusMessage(const QDBusMessage&)>;

    // One object per path and interface; `main` fills `properties` and `methods` before the names
    // are owned, and `set` changes them later.
    FakeObject(QString path, QString interface) : path(std::move(path)), interface(std::move(interface)) {}

    QString path;
    QString interface;
    QVariantMap properties;
    std::map<QString, Method> methods;

    // Stores the value and then announces only that one property as changed, with no invalidated
    // names, so a listener can take the new value from the signal without calling Get.
    void set(const QString& name, const QVariant& value, QDBusConnection& bus) {
        properties[name] = value;
        QDBusMessage signal = QDBusMessage::createSignal(path, propertiesInterface, "PropertiesChanged");
        signal << interface << QVariantMap{{name, value}} << QStringList();
        bus.send(signal);
    }

    QString introspect(const QString&) const override { return {}; }

    // Answers Get, GetAll and the object's own methods; returning false for anything else, or for
    // another interface's properties, leaves the call to the bus library.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        QDBusMessage reply;
        if (message.interface() == propertiesInterface && message.member() == "GetAll") {
            // A GetAll for another interface is not answered here.
            if (message.arguments().value(0).toString() != interface) return false;
            reply = message.createReply(QVariant(properties));
        } else if (message.interface() == propertiesInterface && message.member() == "Get") {
            const QString name = message.arguments().value(1).toString();
            // An unknown property is refused the same way, not answered with an empty value.
            if (message.arguments().value(0).toString() != interface || !properties.contains(name)) return false;
            reply = message.createReply(QVariant::fromValue(QDBusVariant(properties.value(name))));
        } else if (message.interface() == interface && methods.count(message.member())) {
            // The method's lambda builds the reply itself, an error reply included.
            reply = methods[message.member()](message);
        } else {
            return false;
        }
        return connection.send(reply);
    }
};

// Flushes each line at once, since the test reads the output through a pipe and waits on each
// line.
void say(const QString& line) {
    std::fputs(qPrintable(line + '\n'), stdout);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QString profiles = "both";
    QString firstProfile = "balanced";
    bool outsideSession = false;
    // The prefixes are 11 and 10 characters long: "--profiles=hadess" leaves "hadess" and
    // "--profile=power-saver" leaves "power-saver"; "--profiles=…" never matches "--profile="
    // because an 's' stands where the '=' would be.
    for (const QString& argument : app.arguments().mid(1)) {
        if (argument.startsWith("--profiles=")) profiles = argument.mid(11);
        if (argument.startsWith("--profile=")) firstProfile = argument.mid(10);
        if (argument == "--outside-session") outsideSession = true;
    }

    // Only the session bus is used, so the tests must point the system bus at the same address.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        say("no bus");
        return 1;
    }
    // The vector owns every object until `main` returns, so the pointers handed to the bus stay
    // valid for the whole event loop.
    std::vector<std::unique_ptr<FakeObject>> objects;
    auto add = [&](const QString& path, const QString& interface) {
        objects.push_back(std::make_unique<FakeObject>(path, interface));
        bus.registerVirtualObject(path, objects.back().get());
        return objects.back().get();
    };

    const QString sessionID = "c2";
    const QString sessionPath = "/org/freedesktop/login1/session/" + sessionID;
    const QString sessionInterface = "org.freedesktop.login1.Session";
    FakeObject* session = add(sessionPath, sessionInterface);
    session->properties = {{"Id", sessionID}, {"LockedHint", false}, {"IdleHint", false}};
    // The "auto" session shares the real session's properties; no signal is ever sent from its
    // path, and lock and unlock copy the real session's properties over to it.
    FakeObject* autoSession = add("/org/freedesktop/login1/session/auto", sessionInterface);
    autoSession->properties = session->properties;
    FakeObject* manager = add("/org/freedesktop/login1", "org.freedesktop.login1.Manager");
    // Captures `outsideSession` and `sessionPath` by reference; both live in `main` until
    // `app.exec()` returns.
    manager->methods["GetSessionByPID"] = [&](const QDBusMessage& call) {
        if (outsideSession) {
            return call.createErrorReply("org.freedesktop.login1.NoSessionForPID",
                                         "PID does not belong to any session");
        }
        return call.createReply(QVariant::fromValue(QDBusObjectPath(sessionPath)));
    };
    // Only the id "c2" is known; any other, "auto" included, gets NoSuchSession.
    manager->methods["GetSession"] = [&](const QDBusMessage& call) {
        if (call.arguments().value(0).toString() != sessionID) {
            return call.createErrorReply("org.freedesktop.login1.NoSuchSession", "No such session");
        }
        return call.createReply(QVariant::fromValue(QDBusObjectPath(sessionPath)));
    };

    std::vector<FakeObject*> profileObjects;
    // "both" makes two objects, "hadess" or "upower" one, and any other value none, so then no
    // profile name is owned at all.
    if (profiles == "both" || profiles == "hadess") {
        profileObjects.push_back(add("/net/hadess/PowerProfiles", "net.hadess.PowerProfiles"));
    }
    if (profiles == "both" || profiles == "upower") {
        profileObjects.push_back(add("/org/freedesktop/UPower/PowerProfiles", "org.freedesktop.UPower.PowerProfiles"));
    }
    for (FakeObject* object : profileObjects) object->properties = {{"ActiveProfile", firstProfile}};
    FakeObject* upower = add("/org/freedesktop/UPower", "org.freedesktop.UPower");
    upower->properties = {{"LidIsPresent", true}, {"LidIsClosed", false}, {"OnBattery", false}};

    QStringList names = {"org.freedesktop.login1", "org.freedesktop.ScreenSaver", "org.gnome.ScreenSaver",
                         "org.freedesktop.UPower"};
    // Each power-profile interface name is also the bus name it is owned under.
    for (FakeObject* object : profileObjects) names << object->interface;
    for (const QString& name : names) {
        // Failing to own any name ends the process before "ready", so the test's wait for that
        // line fails.
        if (!bus.registerService(name)) {
            say("cannot own " + name);
            return 1;
        }
    }

    // Sends the signal only; no property stores the saver's state.
    auto saver = [&](const QString& interface, const QString& path, bool active) {
        QDBusMessage signal = QDBusMessage::createSignal(path, interface, "ActiveChanged");
        signal << active;
        bus.send(signal);
    };
    auto act = [&](const QString& line) {
        const QStringList words = line.split(' ', Qt::SkipEmptyParts);
        const QString verb = words.value(0);
        // A missing word reads as empty: "saver" alone sends false, just like "saver off".
        const QString argument = words.value(1);
        if (verb == "lock" || verb == "unlock") {
            session->set("LockedHint", verb == "lock", bus);
            // Keeps the auto session's properties in step with the real session after each lock or
            // unlock.
            autoSession->properties = session->properties;
        } else if (verb == "saver") {
            saver("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", argument == "on");
        } else if (verb == "saver-alt") {
            saver("org.freedesktop.ScreenSaver", "/ScreenSaver", argument == "on");
        } else if (verb == "gnome-saver") {
            saver("org.gnome.ScreenSaver", "/org/gnome/ScreenSaver", argument == "on");
        } else if (verb == "profile") {
            for (FakeObject* object : profileObjects) object->set("ActiveProfile", argument, bus);
        } else if (verb == "lid") {
            upower->set("LidIsClosed", argument == "closed", bus);
        } else if (verb == "quit") {
            // Answers before quitting, because the loop stops sending output once it ends.
            say("ok quit");
            app.quit();
            return;
        } else {
            // No "ok" line is sent for an unknown command, so a test waiting for "ok …" only stops
            // when its wait runs out.
            say("unknown " + line);
            return;
        }
        // Sent only after every signal for the command has gone to the bus.
        say("ok " + line);
    };

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[256];
        // A count of zero (end of input) or less (a read error) both end the process.
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count <= 0) {
            app.quit();  // the test went away
            return;
        }
        // Incomplete lines stay buffered: "lock\nunl" acts on "lock" and keeps "unl" until the
        // rest of it arrives.
        pending.append(buffer, count);
        for (qsizetype end; (end = pending.indexOf('\n')) >= 0;) {
            // Trimming also removes a trailing '\r' and surrounding spaces before the command is
            // matched.
            act(QString::fromUtf8(pending.left(end)).trimmed());
            pending.remove(0, end + 1);
        }
    });
    // Printed only after every name is owned, so the test can start calling as soon as it reads
    // this line.
    say("ready");
    return app.exec();
}
