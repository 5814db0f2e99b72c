#pragma once
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "Foundation/Clock.hpp"
#include "MCPShared/SupportFolder.hpp"

namespace ostrel {

// A snapshot of the process environment, name to value.
using Environment = std::map<std::string, std::string, std::less<>>;

// The process environment as it is now (read afresh at every call).
Environment processEnvironment();

// Looks names up in a snapshot that outlives the returned function.
EnvLookup lookupIn(const Environment& env);

// What one launch of the application does. Only the environment at launch decides, and nothing switches later.
enum class LaunchPath {
    yieldToRunningCopy,     // another copy runs: it was asked to re-open; this one says so and quits
    cameraProbe,            // the camera diagnostic instead of the application
    fixture,                // one canned screen instead of the application
    compose,                // the application
    composeWithSmokeCheck,  // the application, and 0.5 s later the status-item check that ends the process
};

struct LaunchEnv {
    static constexpr std::string_view fixture = "OSTREL_FIXTURE";
    static constexpr std::string_view cameraProbe = "OSTREL_CAMERA_PROBE";
    static constexpr std::string_view endToEnd = "OSTREL_E2E";
    static constexpr std::string_view smoke = "OSTREL_SMOKE";
    static constexpr std::string_view ourTestRunner = "OSTREL_TEST";
    static constexpr std::string_view testConfiguration = "XCTestConfigurationFilePath";
    static constexpr std::string_view testSession = "XCTestSessionIdentifier";
    static constexpr std::string_view debugState = "OSTREL_DEBUG_STATE";
    // Says what came of the start-up's deletion of old days, once it is known ("OSTREL_RETENTION: ...").
    static constexpr std::string_view debugRetention = "OSTREL_DEBUG_RETENTION";
    static constexpr std::string_view calibrationProbe = "OSTREL_CAL_PROBE";
    static constexpr std::string_view answerGuard = "OSTREL_ANSWER_GUARD_S";
    static constexpr std::string_view clockShift = "OSTREL_CLOCK_SHIFT_S";
};

// Mode switches count only with the exact value "1".
bool switchedOn(const Environment& env, std::string_view name);

// True when a diagnostic switch or a test runner's variable is present (any value, the empty one too): such a
// copy runs beside a running one instead of yielding to it.
bool liftsSingleInstanceRule(const Environment& env);

// The path of this launch. `runningCopyFound` says that another copy holds the single-instance lock and took the
// re-open request; it matters only when the rule is not lifted.
LaunchPath chooseLaunchPath(const Environment& env, bool runningCopyFound);

// How a launch stands to the data folder's lock.
enum class DataFolderLockNeed {
    // Neither taken nor heeded: fixtures and the camera probe start no engine, and a copy that lifts the
    // single-instance rule runs beside one.
    none,
    // Taken for the engine's whole life; the launch stops while another copy holds it and goes on without it when
    // it cannot be made.
    wanted,
    // The end-to-end run empties the folder, so it starts only while it holds the lock.
    required,
};

// What this launch needs of the data folder's lock: every engine wants it, except a copy that lifts the
// single-instance rule; the end-to-end run, which lifts the rule too, requires it.
DataFolderLockNeed dataFolderLockNeed(const Environment& env, LaunchPath path);

// How long the questions that delete or send the user's data wait, in seconds, when a test run lengthens it
// (OSTREL_ANSWER_GUARD_S beside a test runner's variable or a diagnostic switch), so that no machine's speed decides a desktop test: a
// number above `defaultS`. Nothing otherwise; the guard is never shortened.
std::optional<double> lengthenedAnswerGuardS(const Environment& env, double defaultS);

// How many seconds a test run moves the application's wall clock on (OSTREL_CLOCK_SHIFT_S beside a test runner's
// variable or a diagnostic switch, a finite number), so that a real process can be launched "ten minutes later".
// Nothing otherwise: a normal launch reads the system's clock.
std::optional<double> clockShiftS(const Environment& env);

// The wall clock of this launch: the system's, moved on by clockShiftS of the environment at its first call.
const Clock& applicationClock();

// The canned screen a fixture launch shows: the value of OSTREL_FIXTURE (empty when it is absent).
std::string fixtureName(const Environment& env);

// True when Qt should be asked for X11: an X display is there and nobody chose a platform. Wayland compositors
// ignore where a program places its popup, corner card and fixture windows.
bool prefersX11(const Environment& env);

}  // namespace ostrel
