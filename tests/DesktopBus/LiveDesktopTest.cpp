// The live desktop adapters against a fake desktop service on a private bus (see run-on-private-bus.sh): the
// session and the system bus are the same bus here. The screens are a laptop panel and an external display
// (laptop-screens.json).
#include "App/LiveDesktop.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>
#include <QDBusMessage>
#include <QProcess>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "App/CameraNotices.hpp"
#include "App/CameraPermission.hpp"
#include "RecordedEvents.hpp"
#include "TempDir.hpp"
#include "WaitUntil.hpp"

namespace ostrel {
namespace {

using Names = std::vector<std::string>;
using test::waitUntil;

// The fake desktop service as a child process, driven line by line.
class FakeDesktop {
public:
    explicit FakeDesktop(const QStringList& arguments = {}) {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral(OSTREL_FAKE_DESKTOP), arguments);
        ready_ = expect("ready");
    }
    ~FakeDesktop() {
        thaw();
        process_.write("quit\n");
        if (!process_.waitForFinished(5000)) process_.kill();
    }
    bool ready() const { return ready_; }

    // Sends one command and waits until the service says it acted, then until everything it sent on the bus has
    // reached this process.
    void command(const std::string& line) {
        process_.write((line + "\n").c_str());
        ASSERT_TRUE(expect("ok " + line)) << line;
        sync();
    }
    void freeze() { ::kill(static_cast<pid_t>(process_.processId()), SIGSTOP); }
    void thaw() { ::kill(static_cast<pid_t>(process_.processId()), SIGCONT); }

    // Signals from one sender arrive in order, so a reply over each of this process's two connections comes
    // after every signal sent before it; then the queued deliveries run.
    static void sync() {
        for (QDBusConnection bus : {QDBusConnection::systemBus(), QDBusConnection::sessionBus()}) {
            QDBusMessage ping = QDBusMessage::createMethodCall("org.freedesktop.UPower", "/org/freedesktop/UPower",
                                                               "org.freedesktop.DBus.Properties", "GetAll");
            ping << QStringLiteral("org.freedesktop.UPower");
            bus.call(ping);
        }
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }

private:
    // Reads lines until `line` comes; false when the service ends first or stays silent.
    bool expect(const std::string& line) {
        bool found = false;
        waitUntil([&] {
            while (!found && process_.canReadLine()) found = process_.readLine().trimmed().toStdString() == line;
            return found || process_.state() == QProcess::NotRunning;
        });
        return found;
    }
    QProcess process_;
    bool ready_ = false;
};

// The live desktop and the observers as the application wires them, with the camera left out of it (no consent,
// so no device is touched) and an empty sysfs.
struct Observed {
    Observed() : observers(log.submit(), desktop, desktop.probes()) {}
    test::TempDir powerSupplies;
    FakeClock clock;
    ManualExecutor worker{clock};
    CameraNotices cameras;
    CameraPermission permission{[] { return false; }, worker};
    LiveDesktop desktop{cameras, permission, LiveDesktopOptions{.powerSupplyRoot = powerSupplies.path()}};
    test::EventLog log;
    SystemObservers observers;

    void settle() {
        ASSERT_TRUE(waitUntil([&] { return !desktop.busy(); }));
    }
    // Once the first values are in: starts the observers and forgets what the first pass sent.
    void startQuietly() {
        settle();
        observers.start();
        log.take();
    }
    // The events about the lock, the lid and the power profile, leaving out camera and permission.
    Names desktopEvents() {
        Names picked;
        for (const std::string& name : log.take()) {
            if (name.find("camera") == std::string::npos && name.find("permission") == std::string::npos) {
                picked.push_back(name);
            }
        }
        return picked;
    }
};

struct Step {
    const char* command;
    Names expected;
};

// Sends each command and compares what followed it.
void drive(FakeDesktop& fake, Observed& observed, std::initializer_list<Step> steps) {
    for (const Step& step : steps) {
        fake.command(step.command);
        EXPECT_EQ(observed.desktopEvents(), step.expected) << step.command;
    }
}

TEST(LiveDesktopTest, EachLockSourceIsHeardAndOneLockIsSentOnce) {
    FakeDesktop fake;
    ASSERT_TRUE(fake.ready());
    Observed observed;
    observed.startQuietly();
    drive(fake, observed,
          {
              {"saver on", {"screenLocked"}},
              {"lock", {}},
              {"gnome-saver on", {}},
              {"unlock", {"screenUnlocked"}},
              {"saver off", {}},
              {"gnome-saver off", {}},
              {"gnome-saver on", {"screenLocked"}},
              {"gnome-saver off", {"screenUnlocked"}},
              {"saver-alt on", {"screenLocked"}},
              {"saver-alt off", {"screenUnlocked"}},
              {"lock", {"screenLocked"}},
              {"unlock", {"screenUnlocked"}},
          });
}

TEST(LiveDesktopTest, ProcessOutsideAnySessionFollowsTheAutoSession) {
    FakeDesktop fake({"--outside-session"});
    ASSERT_TRUE(fake.ready());
    Observed observed;
    observed.startQuietly();
    drive(fake, observed, {{"lock", {"screenLocked"}}, {"unlock", {"screenUnlocked"}}});
}

TEST(LiveDesktopTest, PowerSaverProfileIsReadUnderEitherName) {
    for (const char* names : {"--profiles=hadess", "--profiles=upower", "--profiles=both"}) {
        SCOPED_TRACE(names);
        FakeDesktop fake({names, "--profile=power-saver"});
        ASSERT_TRUE(fake.ready());
        Observed observed;
        observed.settle();
        EXPECT_TRUE(observed.desktop.lowPower());
        observed.observers.start();
        EXPECT_EQ(observed.desktopEvents(), Names{"lowPowerChanged(true)"});
        drive(fake, observed,
              {{"profile balanced", {"lowPowerChanged(false)"}},
               {"profile performance", {}},
               {"profile power-saver", {"lowPowerChanged(true)"}}});
    }
}

TEST(LiveDesktopTest, ClosingTheLidOnAnExternalDisplayIsClamshellUse) {
    FakeDesktop fake;
    ASSERT_TRUE(fake.ready());
    Observed observed;
    observed.settle();
    ASSERT_EQ(observed.desktop.displays(), (DisplaysPresent{.builtIn = true, .external = true}))
        << "run with QT_QPA_PLATFORM=offscreen:configfile=laptop-screens.json";
    observed.observers.start();
    EXPECT_EQ(observed.desktopEvents(), Names{"lowPowerChanged(false)"}) << "a laptop with its lid open";
    drive(fake, observed, {{"lid closed", {"lidClosed"}}, {"lid closed", {}}});
    EXPECT_EQ(observed.desktop.displays(), (DisplaysPresent{.builtIn = false, .external = true}));
    drive(fake, observed, {{"lid open", {"lidOpened"}}});
}

TEST(LiveDesktopTest, WithoutAnyServiceNothingIsAwaitedAndNothingFollows) {
    Observed observed;
    // The first fetches are under way while start-up goes on.
    EXPECT_TRUE(observed.desktop.busy());
    observed.observers.start();
    EXPECT_EQ(observed.desktopEvents(), Names{"lowPowerChanged(false)"});
    observed.settle();
    FakeDesktop::sync();
    EXPECT_FALSE(observed.desktop.lowPower());
    EXPECT_FALSE(observed.desktop.lidPresent());
    EXPECT_FALSE(observed.desktop.lidClosed());
    EXPECT_FALSE(observed.desktop.probes().isPortable());
    EXPECT_EQ(observed.desktopEvents(), Names{});
}

TEST(LiveDesktopTest, AStalledServiceHoldsNothingUpAndItsValuesFollowAsChanges) {
    FakeDesktop fake({"--profile=power-saver"});
    ASSERT_TRUE(fake.ready());
    fake.freeze();
    Observed observed;
    observed.observers.start();
    EXPECT_EQ(observed.desktopEvents(), Names{"lowPowerChanged(false)"});
    EXPECT_TRUE(observed.desktop.busy());
    fake.thaw();
    ASSERT_TRUE(waitUntil([&] { return !observed.desktop.busy() && observed.desktop.lowPower(); }));
    EXPECT_EQ(observed.desktopEvents(), Names{"lowPowerChanged(true)"});
    drive(fake, observed, {{"lock", {"screenLocked"}}});
}

}  // namespace
}  // namespace ostrel
