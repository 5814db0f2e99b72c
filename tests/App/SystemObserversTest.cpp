/*
 * Drives the system observers through a desktop signal source and a set of probes that read a fake
 * machine's flags, and checks the exact event names they send. A test changes flags on the
 * machine, emits a notice or calls start or recheck, then takes the log, which empties it. The
 * expectations fix the rules the observers keep. The first pass sends power and permission, then
 * lidClosed for clamshell use on a portable machine, then cameraGone. Power, permission, lid and
 * lock are sent only when they change. Every camera connect sends cameraFreed.
 */
#include "App/SystemObservers.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "RecordedEvents.hpp"

namespace ostrel {
namespace {

using Names = std::vector<std::string>;

// The machine as the probes see it; tests change it between notices.
struct Machine {
    bool lowPower = false;
    bool builtIn = true;
    bool external = false;
    bool devices = true;
    bool authorized = true;
    bool portable = true;

    // Each probe captures this and reads the flag when it is called, so later changes to the flags
    // are seen; a copy of the probes still reads this machine.
    SystemObservers::Probes probes() {
        return {[this] { return lowPower; }, [this] { return builtIn; },    [this] { return external; },
                [this] { return devices; },  [this] { return authorized; }, [this] { return portable; }};
    }
};

struct Rig {
    // The probes come from the member copy of start, so tests must change rig.machine, and the rig
    // must stay where it was built.
    explicit Rig(Machine start = {}) : machine(start), observers(log.submit(), source, machine.probes()) {}
    // Starts the observers and forgets what the first pass sent.
    void startQuietly() {
        observers.start();
        log.take();
    }
    // Declaration order is construction order: machine and log must exist before observers takes
    // their probes and submit function.
    Machine machine;
    DesktopSignals source;
    test::EventLog log;
    SystemObservers observers;
};

TEST(SystemObserversTest, FirstPassSendsPowerAndPermissionThenClamshellThenMissingCamera) {
    struct Case {
        const char* name;
        Machine machine;
        Names expected;
    };
    // Only the portable machine with its built-in panel off and an external display on reports
    // lidClosed; the same displays on a non-portable machine report nothing. Only a machine with
    // no camera device reports cameraGone, after the permission.
    const Case cases[] = {
        {"first run, camera question open", {.authorized = false}, {"lowPowerChanged(false)", "permissionDenied"}},
        {"laptop on power saver, lid open", {.lowPower = true}, {"lowPowerChanged(true)", "permissionGranted"}},
        {"laptop started in clamshell use",
         {.builtIn = false, .external = true},
         {"lowPowerChanged(false)", "permissionGranted", "lidClosed"}},
        {"laptop with its panel off and nothing attached",
         {.builtIn = false, .external = false},
         {"lowPowerChanged(false)", "permissionGranted"}},
        {"desktop with external displays only",
         {.builtIn = false, .external = true, .portable = false},
         {"lowPowerChanged(false)", "permissionGranted"}},
        {"no camera at all",
         {.devices = false, .authorized = false},
         {"lowPowerChanged(false)", "permissionDenied", "cameraGone"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(c.machine);
        // Construction alone must send nothing.
        EXPECT_EQ(rig.log.take(), Names{}) << "nothing before start()";
        rig.observers.start();
        // The second start sends nothing more, since the expected list holds one first pass.
        rig.observers.start();
        EXPECT_EQ(rig.log.take(), c.expected);
    }
}

TEST(SystemObserversTest, PermissionIsSentOnceWhenItChangesAtARecheckOrAnActivation) {
    Rig rig({.authorized = false});
    rig.observers.start();
    EXPECT_EQ(rig.log.take(), (Names{"lowPowerChanged(false)", "permissionDenied"}));

    // The user consents in the onboarding, which asks for a recheck.
    rig.machine.authorized = true;
    rig.observers.recheckPermission();
    // The second recheck finds the answer unchanged and sends nothing.
    rig.observers.recheckPermission();
    EXPECT_EQ(rig.log.take(), Names{"permissionGranted"});

    emit rig.source.applicationActivated();
    // Both notices recheck the permission, but unchanged answers send nothing.
    emit rig.source.cameraPermissionChanged();
    EXPECT_EQ(rig.log.take(), Names{}) << "no change, nothing sent";

    // Revoked while the application was in the background: reported at the next activation, once.
    rig.machine.authorized = false;
    emit rig.source.applicationActivated();
    // Two activations after one revocation give a single permissionDenied.
    emit rig.source.applicationActivated();
    EXPECT_EQ(rig.log.take(), Names{"permissionDenied"});

    // A background check that turned the answer around is rechecked too.
    rig.machine.authorized = true;
    emit rig.source.cameraPermissionChanged();
    EXPECT_EQ(rig.log.take(), Names{"permissionGranted"});
}

TEST(SystemObserversTest, ClamshellUseIsSentOnceEachWayWhateverTheScreenNotices) {
    struct Step {
        bool builtIn;
        bool external;
        Names expected;
    };
    struct Case {
        const char* name;
        bool portable;
        std::vector<Step> steps;
    };
    // In the first case, after lidOpened the step with the external display gone sends nothing,
    // since the lid already counts as open. In the second case, losing the external display while
    // the panel stays off counts as lidOpened. A non-portable machine never reports either.
    const Case cases[] = {
        {"laptop closed on an external display, then opened",
         true,
         {{false, true, {"lidClosed"}},
          {false, true, {}},
          {true, true, {"lidOpened"}},
          {true, true, {}},
          {true, false, {}}}},
        {"laptop in clamshell use loses its external display",
         true,
         {{false, true, {"lidClosed"}}, {false, false, {"lidOpened"}}, {false, false, {}}}},
        {"desktop that never has a built-in panel", false, {{false, true, {}}, {false, false, {}}, {false, true, {}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig({.portable = c.portable});
        rig.startQuietly();
        for (const Step& step : c.steps) {
            rig.machine.builtIn = step.builtIn;
            rig.machine.external = step.external;
            emit rig.source.screenParametersChanged();
            // A bool streams as 1 or 0, which is enough to tell the steps apart in a failure
            // message.
            EXPECT_EQ(rig.log.take(), step.expected) << "built-in " << step.builtIn << ", external " << step.external;
        }
    }
}

// A notice from the desktop, the probed flag as it stands when the notice comes, and exactly what is sent for it.
struct Notice {
    // A pointer to the source's notice, invoked on the rig's source.
    void (DesktopSignals::*signal)();
    bool flag;
    Names expected;
};

// Gives started observers the notices one by one, setting the machine's `flag` before each.
void expectSentForEach(bool Machine::*flag, std::initializer_list<Notice> notices) {
    // A rig built from a default machine, so every flag starts at its default: lowPower false,
    // devices true.
    Rig rig;
    rig.startQuietly();
    int index = 0;
    for (const Notice& notice : notices) {
        // Tags each failure with the notice's position in the list.
        SCOPED_TRACE(index++);
        // Writes the flag through the member pointer, before the notice, so the probe reads the
        // new value when the notice is handled.
        rig.machine.*flag = notice.flag;
        // Calls the notice on the source as emit would, since emit adds nothing to the call.
        std::invoke(notice.signal, rig.source);
        EXPECT_EQ(rig.log.take(), notice.expected);
    }
}

TEST(SystemObserversTest, PowerNoticeWithoutAChangeSendsNothing) {
    const auto power = &DesktopSignals::powerStateChanged;
    // The first notice finds lowPower still false, as the first pass left it, so it sends nothing.
    expectSentForEach(&Machine::lowPower, {{power, false, {}},
                                           {power, true, {"lowPowerChanged(true)"}},
                                           {power, true, {}},
                                           {power, false, {"lowPowerChanged(false)"}}});
}

TEST(SystemObserversTest, OnlyLosingTheLastCameraIsSentAndEveryConnectFreesTheCamera) {
    const auto unplugged = &DesktopSignals::cameraDisconnected;
    const auto plugged = &DesktopSignals::cameraConnected;
    // One of two cameras unplugged while another one is still there, then the last one.
    expectSentForEach(&Machine::devices, {{unplugged, true, {}},
                                          {unplugged, false, {"cameraGone"}},
                                          {plugged, true, {"cameraFreed"}},
                                          {plugged, true, {"cameraFreed"}}});
}

TEST(SystemObserversTest, OneLockFlagOverAllSourcesSendsOnlyChanges) {
    Rig rig;
    rig.startQuietly();
    struct Word {
        bool locked;
        Names expected;
    };
    // A lock is usually told by the session and one or two screen savers; an unlock likewise.
    const Word words[] = {{false, {}}, {true, {"screenLocked"}}, {true, {}}, {true, {}}, {false, {"screenUnlocked"}},
                          {false, {}}, {true, {"screenLocked"}}};
    for (const Word& word : words) {
        emit rig.source.lockReported(word.locked);
        EXPECT_EQ(rig.log.take(), word.expected) << "locked " << word.locked;
    }
}

TEST(SystemObserversTest, NothingIsSentOnceTheObserversAreGone) {
    Machine machine;
    DesktopSignals source;
    test::EventLog log;
    // Built from locals declared before it, so the machine, source and log outlive the observers.
    auto observers = std::make_unique<SystemObservers>(log.submit(), source, machine.probes());
    observers->start();
    log.take();
    // Destroys the observers before any notice, so the checks below show nothing reaches the log
    // afterwards.
    observers.reset();
    machine.lowPower = true;
    emit source.powerStateChanged();
    emit source.lockReported(true);
    emit source.cameraConnected();
    EXPECT_EQ(log.take(), Names{});
}

}  // namespace
}  // namespace ostrel
