/*
 * Tests the functions that decide from an Environment map how the program starts: the launch path,
 * whether the data folder must be locked, the fixture name, whether to prefer X11, and the answer
 * guard and clock shift that only test runs may set. Every function except processEnvironment
 * takes the map it is given, so each test is a table of maps and expected answers. Most variables
 * count by their presence, but the camera probe and the smoke check need exactly "1", and the lock
 * needs OSTREL_E2E to be "1".
 */
#include "App/LaunchMode.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "ScopedOverrides.hpp"

namespace ostrel {
namespace {

// Whether another copy of the program was found running is given with the environment, as
// chooseLaunchPath takes it.
struct LaunchCase {
    const char* name;
    Environment env;
    bool runningCopyFound;
    LaunchPath expected;
};

TEST(LaunchModeTest, PathFollowsTheEnvironment) {
    // A camera probe of "1" with a fixture runs only the probe. Any other probe value lifts the
    // single-copy rule, but then the fixture decides if there is one. A fixture counts by
    // presence, even when empty, and wins over smoke. Smoke "1" adds the check but still yields to
    // a running copy. OSTREL_E2E, OSTREL_TEST and either XCTest variable, at any value, let the
    // program run beside a running copy.
    const LaunchCase cases[] = {
        {"second copy without switches yields", {}, true, LaunchPath::yieldToRunningCopy},
        {"first copy composes", {}, false, LaunchPath::compose},
        {"end-to-end with 0 runs beside the first copy", {{"OSTREL_E2E", "0"}}, true, LaunchPath::compose},
        {"end-to-end with 1 runs beside the first copy", {{"OSTREL_E2E", "1"}}, true, LaunchPath::compose},
        {"camera probe other than 1 skips the rule but runs no probe",
         {{"OSTREL_CAMERA_PROBE", "yes"}},
         true,
         LaunchPath::compose},
        {"camera probe with a fixture runs the probe only",
         {{"OSTREL_CAMERA_PROBE", "1"}, {"OSTREL_FIXTURE", "popover-main"}},
         true,
         LaunchPath::cameraProbe},
        {"camera probe other than 1 goes on to the fixture",
         {{"OSTREL_CAMERA_PROBE", "0"}, {"OSTREL_FIXTURE", "popover-main"}},
         false,
         LaunchPath::fixture},
        {"unknown fixture ignores the smoke check",
         {{"OSTREL_FIXTURE", "no-such-screen"}, {"OSTREL_SMOKE", "1"}},
         false,
         LaunchPath::fixture},
        {"empty fixture value counts by presence", {{"OSTREL_FIXTURE", ""}}, true, LaunchPath::fixture},
        {"smoke 1 adds the check", {{"OSTREL_SMOKE", "1"}}, false, LaunchPath::composeWithSmokeCheck},
        {"smoke other than 1 is a normal launch", {{"OSTREL_SMOKE", "true"}}, false, LaunchPath::compose},
        {"smoke does not lift the rule", {{"OSTREL_SMOKE", "1"}}, true, LaunchPath::yieldToRunningCopy},
        {"empty test-session variable lifts the rule", {{"XCTestSessionIdentifier", ""}}, true, LaunchPath::compose},
        {"test-configuration variable lifts the rule",
         {{"XCTestConfigurationFilePath", "/tmp/x"}},
         true,
         LaunchPath::compose},
        {"our test runner lifts the rule", {{"OSTREL_TEST", "0"}}, true, LaunchPath::compose},
        {"unrelated variables change nothing", {{"OSTREL_DEBUG_STATE", "1"}}, true, LaunchPath::yieldToRunningCopy},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(chooseLaunchPath(c.env, c.runningCopyFound), c.expected);
    }
}

TEST(LaunchModeTest, DataFolderLockIsWantedByEnginesThatKeepTheRuleAndRequiredByTheEndToEndRun) {
    using enum DataFolderLockNeed;
    // A plain or smoke launch wants the lock. OSTREL_E2E set to "1" requires it, even alongside
    // OSTREL_TEST or smoke, but not when "0" or empty. Test-runner variables, a camera probe and a
    // fixture all mean no lock.
    const std::pair<Environment, DataFolderLockNeed> cases[] = {
        {{}, wanted},
        {{{"OSTREL_SMOKE", "1"}}, wanted},
        {{{"OSTREL_E2E", "1"}}, required},
        {{{"OSTREL_E2E", "1"}, {"OSTREL_TEST", "1"}}, required},
        {{{"OSTREL_E2E", "1"}, {"OSTREL_SMOKE", "1"}}, required},
        {{{"OSTREL_E2E", "0"}}, none},
        {{{"OSTREL_E2E", ""}}, none},
        {{{"OSTREL_TEST", "1"}}, none},
        {{{"OSTREL_CAMERA_PROBE", "2"}}, none},
        {{{"XCTestConfigurationFilePath", "/tmp/x"}}, none},
        {{{"XCTestSessionIdentifier", ""}}, none},
        {{{"OSTREL_CAMERA_PROBE", "1"}, {"OSTREL_E2E", "1"}}, none},
        {{{"OSTREL_FIXTURE", "popover-main"}, {"OSTREL_E2E", "1"}}, none},
    };
    for (const auto& [env, expected] : cases) {
        std::string trace;
        for (const auto& [name, value] : env) trace += name + "=" + value + " ";
        SCOPED_TRACE(trace);
        // No copy is running here, so the path is never the one that yields, and the lock choice
        // is tested on the paths that start the program.
        EXPECT_EQ(dataFolderLockNeed(env, chooseLaunchPath(env, false)), expected);
    }
}

TEST(LaunchModeTest, FixtureNameIsTheVariablesValue) {
    EXPECT_EQ(fixtureName({{"OSTREL_FIXTURE", "dashboard"}}), "dashboard");
    // An absent variable gives an empty name, the same as one set to empty, which the launch path
    // counts as a fixture by presence.
    EXPECT_EQ(fixtureName({}), "");
}

TEST(LaunchModeTest, X11IsChosenOnlyWithADisplayAndNoChosenPlatform) {
    // A QT_QPA_PLATFORM that is set, even to empty, counts as a chosen platform and blocks X11.
    // WAYLAND_DISPLAY beside DISPLAY does not block it, and an empty DISPLAY counts as none.
    const std::pair<Environment, bool> cases[] = {
        {{{"DISPLAY", ":0"}}, true},
        {{{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "wayland-0"}}, true},
        {{{"DISPLAY", ":0"}, {"QT_QPA_PLATFORM", "offscreen"}}, false},
        {{{"DISPLAY", ":0"}, {"QT_QPA_PLATFORM", ""}}, false},
        {{{"DISPLAY", ""}}, false},
        {{{"WAYLAND_DISPLAY", "wayland-0"}}, false},
    };
    for (const auto& [env, expected] : cases) {
        SCOPED_TRACE(env.begin()->first + "=" + env.begin()->second);
        EXPECT_EQ(prefersX11(env), expected);
    }
}

TEST(LaunchModeTest, EnvironmentIsReadAfreshAtEachCall) {
    test::ScopedEnv fixture("OSTREL_FIXTURE", "popover-main");
    const Environment before = processEnvironment();
    ::unsetenv("OSTREL_FIXTURE");
    const Environment after = processEnvironment();
    EXPECT_EQ(fixtureName(before), "popover-main");
    EXPECT_FALSE(after.contains("OSTREL_FIXTURE"));
    // OSTREL_TEST comes from the test runner and was not set here, so the read takes the whole
    // process environment.
    EXPECT_EQ(after.at("OSTREL_TEST"), "1");
}

// Test runs may lengthen the guard of the questions that delete or send data; nothing shortens it, and a user's
// launch ignores the variable.
TEST(LaunchModeTest, OnlyATestRunLengthensTheAnswerGuard) {
    // OSTREL_TEST must be present, even if empty, and the value must be a finite number above the
    // default passed in. Here 0.1 and 1 are not above the default, "30s" does not parse, and "inf"
    // is not finite.
    const struct {
        const char* name;
        Environment env;
        std::optional<double> guardS;
    } cases[] = {
        {"test run, longer", {{"OSTREL_TEST", "1"}, {"OSTREL_ANSWER_GUARD_S", "30"}}, 30.0},
        {"test run, fraction", {{"OSTREL_TEST", ""}, {"OSTREL_ANSWER_GUARD_S", "2.5"}}, 2.5},
        {"test run, shorter", {{"OSTREL_TEST", "1"}, {"OSTREL_ANSWER_GUARD_S", "0.1"}}, std::nullopt},
        {"test run, the default", {{"OSTREL_TEST", "1"}, {"OSTREL_ANSWER_GUARD_S", "1"}}, std::nullopt},
        {"test run, not a number", {{"OSTREL_TEST", "1"}, {"OSTREL_ANSWER_GUARD_S", "30s"}}, std::nullopt},
        {"test run, infinite", {{"OSTREL_TEST", "1"}, {"OSTREL_ANSWER_GUARD_S", "inf"}}, std::nullopt},
        {"user's launch", {{"OSTREL_ANSWER_GUARD_S", "30"}}, std::nullopt},
        {"test run without it", {{"OSTREL_TEST", "1"}}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(lengthenedAnswerGuardS(c.env, 1.0), c.guardS) << c.name;
}

// A test copy may be launched "later" on the wall clock; a user's launch always reads the system's clock.
TEST(LaunchModeTest, OnlyATestRunShiftsTheWallClock) {
    // OSTREL_TEST or OSTREL_E2E must be present, and the shift may be negative or a fraction.
    // OSTREL_DEBUG_RETENTION does not count as a test run, and "10m" and "nan" give no shift.
    const struct {
        const char* name;
        Environment env;
        std::optional<double> shiftS;
    } cases[] = {
        {"test run, ten minutes on", {{"OSTREL_TEST", "1"}, {"OSTREL_CLOCK_SHIFT_S", "600"}}, 600.0},
        {"end-to-end run, back", {{"OSTREL_E2E", "1"}, {"OSTREL_CLOCK_SHIFT_S", "-60.5"}}, -60.5},
        {"a line asked for, no test run", {{"OSTREL_DEBUG_RETENTION", "1"}, {"OSTREL_CLOCK_SHIFT_S", "600"}}, std::nullopt},
        {"test run, not a number", {{"OSTREL_TEST", "1"}, {"OSTREL_CLOCK_SHIFT_S", "10m"}}, std::nullopt},
        {"test run, not finite", {{"OSTREL_TEST", "1"}, {"OSTREL_CLOCK_SHIFT_S", "nan"}}, std::nullopt},
        {"user's launch", {{"OSTREL_CLOCK_SHIFT_S", "600"}}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(clockShiftS(c.env), c.shiftS) << c.name;
}

}  // namespace
}  // namespace ostrel
