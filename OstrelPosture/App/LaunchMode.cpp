/*
 * Reads the process environment into a sorted name-to-value map and derives every launch decision
 * from it: the launch path, what the launch needs of the data folder's lock, the fixture to show,
 * whether to ask Qt for X11, and the test-only answer guard and clock shift. The functions only
 * read the snapshot, so one map can serve all of them; applicationClock alone reads the
 * environment itself, once, at its first call. Checks by presence count any value, the empty one
 * too, while mode switches need exactly "1".
 */
#include "App/LaunchMode.hpp"

#include <unistd.h>

#include <charconv>
#include <cmath>

extern char** environ;

namespace ostrel {

Environment processEnvironment() {
    Environment env;
    // environ may be null, and the loop also stops at the null entry that ends the array.
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string_view text(*entry);
        const auto equals = text.find('=');
        // An entry without '=' is skipped; "A=b=c" splits at the first '=', giving name "A" and
        // value "b=c"; emplace keeps the first of two entries with the same name.
        if (equals == std::string_view::npos) continue;
        env.emplace(std::string(text.substr(0, equals)), std::string(text.substr(equals + 1)));
    }
    return env;
}

EnvLookup lookupIn(const Environment& env) {
    // The lambda holds a reference to env, so the map must outlive it; each hit is copied into the
    // optional.
    return [&env](const char* name) -> std::optional<std::string> {
        const auto found = env.find(std::string_view(name));
        if (found == env.end()) return std::nullopt;
        return found->second;
    };
}

namespace {
bool present(const Environment& env, std::string_view name) {
    return env.contains(name);
}
}  // namespace

bool switchedOn(const Environment& env, std::string_view name) {
    const auto found = env.find(name);
    return found != env.end() && found->second == "1";
}

bool liftsSingleInstanceRule(const Environment& env) {
    // Any of these six names lifts the rule; OSTREL_SMOKE and the debug names do not, so a smoke
    // launch beside a running copy still yields.
    for (std::string_view name : {LaunchEnv::fixture, LaunchEnv::cameraProbe, LaunchEnv::endToEnd,
                                  LaunchEnv::ourTestRunner, LaunchEnv::testConfiguration, LaunchEnv::testSession}) {
        if (present(env, name)) return true;
    }
    return false;
}

// Order decides: OSTREL_CAMERA_PROBE="0" lifts the rule but is not switched on, so the launch
// falls through to fixture or compose; a probe set to "1" wins over a fixture.
LaunchPath chooseLaunchPath(const Environment& env, bool runningCopyFound) {
    if (runningCopyFound && !liftsSingleInstanceRule(env)) return LaunchPath::yieldToRunningCopy;
    if (switchedOn(env, LaunchEnv::cameraProbe)) return LaunchPath::cameraProbe;
    if (present(env, LaunchEnv::fixture)) return LaunchPath::fixture;
    if (switchedOn(env, LaunchEnv::smoke)) return LaunchPath::composeWithSmokeCheck;
    return LaunchPath::compose;
}

DataFolderLockNeed dataFolderLockNeed(const Environment& env, LaunchPath path) {
    if (path != LaunchPath::compose && path != LaunchPath::composeWithSmokeCheck) return DataFolderLockNeed::none;
    // OSTREL_E2E="1" requires the lock, while OSTREL_E2E="0" still lifts the rule and so gives
    // none.
    if (switchedOn(env, LaunchEnv::endToEnd)) return DataFolderLockNeed::required;
    return liftsSingleInstanceRule(env) ? DataFolderLockNeed::none : DataFolderLockNeed::wanted;
}

std::string fixtureName(const Environment& env) {
    const auto found = env.find(LaunchEnv::fixture);
    return found == env.end() ? std::string() : found->second;
}

bool prefersX11(const Environment& env) {
    const auto display = env.find(std::string_view("DISPLAY"));
    // An empty QT_QPA_PLATFORM still counts as a chosen platform.
    return display != env.end() && !display->second.empty() && !present(env, "QT_QPA_PLATFORM");
}

namespace {

// The finite number a test run gives `name`; nothing where it gives none, or the launch is not a test run.
std::optional<double> testSeconds(const Environment& env, std::string_view name) {
    const auto found = env.find(name);
    // A value outside a test run is ignored even when it is a valid number.
    if (found == env.end() || !liftsSingleInstanceRule(env)) return std::nullopt;
    const std::string& text = found->second;
    double seconds = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    // from_chars takes no leading space or '+', "1.5x" fails because parsing stops before the end,
    // and "inf" or "nan" fail the finiteness test.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(seconds)) return std::nullopt;
    return seconds;
}

}  // namespace

std::optional<double> lengthenedAnswerGuardS(const Environment& env, double defaultS) {
    const auto guardS = testSeconds(env, LaunchEnv::answerGuard);
    // With defaultS 10, a value of 5 or 10 gives nothing and 30 gives 30.
    if (!guardS || *guardS <= defaultS) return std::nullopt;
    return guardS;
}

std::optional<double> clockShiftS(const Environment& env) {
    return testSeconds(env, LaunchEnv::clockShift);
}

const Clock& applicationClock() {
    // Never destroyed: the application reads it to its very end.
    static const Clock* clock = [] () -> const Clock* {
        // Environment changes after the first call never move the clock.
        const auto shiftS = clockShiftS(processEnvironment());
        if (!shiftS) return &SystemClock::shared();
        return new ShiftedClock(SystemClock::shared(), *shiftS);
    }();
    return *clock;
}

}  // namespace ostrel
