/*
 * Renders each run-condition value as diagnostic text. Each case writes its name, and a case that
 * carries data appends that data in parentheses. The helpers call one another for nested reasons,
 * so a policy that is off because the camera is in use without a known app reads
 * off(unavailable(cameraInUse(nil))). Dates go through the shared JSON date format.
 */
#include "Domain/RunConditions.hpp"

#include "Foundation/OstrelJSON.hpp"
#include "Foundation/Result.hpp"

namespace ostrel {

namespace {

// Joins a case name and its already rendered payload, for example "paused" and "untilTomorrow"
// into "paused(untilTomorrow)".
std::string withValue(std::string_view name, const std::string& value) {
    return std::string(name) + "(" + value + ")";
}

// A known app name is written inside double quotes. An absent one is written as the bare word nil,
// which is how the name-less case above ends in (nil).
std::string appNameText(const std::optional<std::string>& appName) {
    return appName ? "\"" + *appName + "\"" : "nil";
}

}  // namespace

std::string toString(const PauseEnd& end) {
    return std::visit(overloaded{
                          [](const PauseEnd::At& c) { return withValue("at", OstrelJSON::formatDate(c.at)); },
                          [](const PauseEnd::UntilTomorrow&) { return std::string("untilTomorrow"); },
                      },
                      end.value);
}

std::string toString(const UnavailableReason& reason) {
    return std::visit(
        overloaded{
            [](const UnavailableReason::CameraInUse& c) { return withValue("cameraInUse", appNameText(c.appName)); },
            [](const UnavailableReason::PermissionDenied&) { return std::string("permissionDenied"); },
            [](const UnavailableReason::NoCamera&) { return std::string("noCamera"); },
        },
        reason.value);
}

// Only the unavailable case has a payload; it nests the camera reason's own text inside
// unavailable(...).
std::string toString(const CaptureOffReason& reason) {
    return std::visit(
        overloaded{
            [](const CaptureOffReason::Unavailable& c) { return withValue("unavailable", toString(c.reason)); },
            [](const CaptureOffReason::Paused&) { return std::string("paused"); },
            [](const CaptureOffReason::ScreenLocked&) { return std::string("screenLocked"); },
            [](const CaptureOffReason::Clamshell&) { return std::string("clamshell"); },
        },
        reason.value);
}

// Away carries its absence start as a formatted date, and Paused carries its pause end in the form
// written by the PauseEnd overload. The remaining cases are written as their bare names.
std::string toString(const RunState& state) {
    return std::visit(overloaded{
                          [](const RunState::Away& c) { return withValue("away", OstrelJSON::formatDate(c.since)); },
                          [](const RunState::Paused& c) { return withValue("paused", toString(c.until)); },
                          [](const RunState::Unavailable& c) { return withValue("unavailable", toString(c.reason)); },
                          [](const RunState::Uncalibrated&) { return std::string("uncalibrated"); },
                          [](const RunState::Monitoring&) { return std::string("monitoring"); },
                          [](const RunState::Clamshell&) { return std::string("clamshell"); },
                          [](const RunState::ScreenLocked&) { return std::string("screenLocked"); },
                          [](const RunState::LowPower&) { return std::string("lowPower"); },
                          [](const RunState::ReliefSession&) { return std::string("reliefSession"); },
                      },
                      state.value);
}

// An off policy nests its reason, which may nest a camera reason in turn, so the result can have
// three levels of parentheses.
std::string toString(const CapturePolicy& policy) {
    return std::visit(overloaded{
                          [](const CapturePolicy::Off& c) { return withValue("off", toString(c.reason)); },
                          [](const CapturePolicy::PresenceOnly&) { return std::string("presenceOnly"); },
                          [](const CapturePolicy::Bursts&) { return std::string("bursts"); },
                          [](const CapturePolicy::Full&) { return std::string("full"); },
                      },
                      policy.value);
}

}  // namespace ostrel
