/*
 * Folds run events into the run conditions and derives from those conditions the state the
 * interface shows, how the camera runs, and where a moment falls in the low-power burst cycle. The
 * two derivations walk their own priority lists over the same fields. They share the camera check,
 * so a state of unavailable and a policy that is off for that cause report the same reason.
 * Nothing here keeps state between calls.
 */
#include "Domain/RunStateMachine.hpp"

#include <cmath>
#include <limits>

#include "Domain/Tuning.hpp"
#include "Foundation/Result.hpp"

namespace ostrel {

namespace {

// The camera reason that both the run state and the capture policy report, in their shared
// order: denied permission, then a missing camera, then a camera held elsewhere.
std::optional<UnavailableReason> cameraUnavailable(const RunConditions& c) {
    // Denied permission outranks a missing camera, which outranks occupancy. For example, denied
    // and occupied together report permissionDenied. Occupancy with no known app still yields
    // cameraInUse with an empty name.
    if (c.cameraPermissionDenied) return UnavailableReason{UnavailableReason::PermissionDenied{}};
    if (c.cameraMissing) return UnavailableReason{UnavailableReason::NoCamera{}};
    if (c.cameraOccupied) return UnavailableReason{UnavailableReason::CameraInUse{c.cameraOccupied->appName}};
    return std::nullopt;
}

}  // namespace

// Works on a copy and changes only the fields the event touches. Events are not checked against
// the current conditions, so a second PresenceLost just redates the absence.
RunConditions reduceConditions(const RunConditions& conditions, const RunEvent& event, Instant /*now*/) {
    RunConditions c = conditions;
    std::visit(overloaded{
                   [&](const RunEvent::PresenceLost& e) { c.absentSince = e.since; },
                   [&](const RunEvent::UserPaused& e) {
                       // The counter saturates rather than wrap; it grows by one per pause.
                       if (c.lastPauseGeneration < std::numeric_limits<std::int64_t>::max()) ++c.lastPauseGeneration;
                       // A new pause replaces any current one under the new generation, so a
                       // PauseExpired still pending for the old pause will no longer match.
                       c.pause = PauseState{e.end, c.lastPauseGeneration};
                   },
                   [&](const RunEvent::PauseExpired& e) {
                       // Only an expiry carrying the current pause's generation clears it. For
                       // example, after pauses 1 and 2, PauseExpired{1} leaves pause 2 in force.
                       if (c.pause && c.pause->generation == e.generation) c.pause.reset();
                   },
                   [&](const RunEvent::CameraOccupied& e) { c.cameraOccupied = CameraOccupancy{e.appName}; },
                   [&](const RunEvent::LowPowerChanged& e) { c.lowPower = e.on; },
                   [&](const RunEvent::Calibrated&) { c.calibrated = true; },
                   [&](const RunEvent::CalibrationCleared&) { c.calibrated = false; },
                   [&](const RunEvent::PresenceRegained&) { c.absentSince.reset(); },
                   [&](const RunEvent::UserResumed&) {
                       // Resuming also drops any absence, so when nothing else holds the state
                       // goes back to monitoring rather than away.
                       c.pause.reset();
                       c.absentSince.reset();
                   },
                   [&](const RunEvent::CameraFreed&) {
                       // A freed camera clears both the missing flag and the occupancy, but leaves
                       // a denied permission in place.
                       c.cameraMissing = false;
                       c.cameraOccupied.reset();
                   },
                   [&](const RunEvent::CameraGone&) { c.cameraMissing = true; },
                   [&](const RunEvent::PermissionDenied&) { c.cameraPermissionDenied = true; },
                   [&](const RunEvent::PermissionGranted&) { c.cameraPermissionDenied = false; },
                   [&](const RunEvent::LidClosed&) { c.clamshell = true; },
                   [&](const RunEvent::LidOpened&) { c.clamshell = false; },
                   [&](const RunEvent::ScreenLocked&) { c.screenLocked = true; },
                   [&](const RunEvent::ScreenUnlocked&) {
                       // Unlocking drops the absence as well, so the state after unlocking is not
                       // away unless a new PresenceLost arrives.
                       c.screenLocked = false;
                       c.absentSince.reset();
                   },
               },
               event.value);
    return c;
}

RunState deriveRunState(const RunConditions& c) {
    // The first condition that holds wins. For example, a pause outranks a locked screen, so a
    // paused and locked session shows paused.
    if (c.pause) return {RunState::Paused{c.pause->until}};
    if (c.reliefActive) return {RunState::ReliefSession{}};
    if (c.screenLocked) return {RunState::ScreenLocked{}};
    if (c.clamshell) return {RunState::Clamshell{}};
    if (auto reason = cameraUnavailable(c)) return {RunState::Unavailable{*reason}};
    if (!c.calibrated) return {RunState::Uncalibrated{}};
    if (c.lowPower) return {RunState::LowPower{}};
    // Away ranks below calibration and low power, so an absent user on low power shows lowPower.
    if (c.absentSince) return {RunState::Away{*c.absentSince}};
    return {RunState::Monitoring{}};
}

// Same checks as deriveRunState but in a different order. Absence comes before low power, so an
// absent user on low power gets presenceOnly, not bursts. Neither calibration nor reliefActive is
// read, so an uncalibrated camera with nothing else holding runs full.
CapturePolicy deriveCapturePolicy(const RunConditions& c) {
    auto off = [](CaptureOffReason reason) { return CapturePolicy{CapturePolicy::Off{std::move(reason)}}; };
    if (c.pause) return off({CaptureOffReason::Paused{}});
    if (c.screenLocked) return off({CaptureOffReason::ScreenLocked{}});
    if (c.clamshell) return off({CaptureOffReason::Clamshell{}});
    if (auto reason = cameraUnavailable(c)) return off({CaptureOffReason::Unavailable{*reason}});
    if (c.absentSince) return {CapturePolicy::PresenceOnly{}};
    if (c.lowPower) return {CapturePolicy::Bursts{}};
    return {CapturePolicy::Full{}};
}

BurstPhase burstPhase(const BurstSchedule& schedule, Instant now) {
    constexpr double cycleS = Tuning::lowPowerBurstS + Tuning::lowPowerGapS;
    // The truncating remainder keeps the sign of the elapsed time; moments before the anchor are
    // folded into the cycle that ends at it.
    double positionS = std::fmod(secondsBetween(schedule.anchor, now), cycleS);
    // A negative remainder is shifted up by one cycle. For example, with a 10 s cycle, 7 s before
    // the anchor gives fmod −7, which becomes 3, the same place 3 s after the anchor has.
    if (positionS < 0) positionS += cycleS;
    // With a 2 s burst and 8 s gap, position 1.5 is active and ends 0.5 s from now. Position 3 is
    // in the gap, and the next burst starts 7 s from now.
    if (positionS < Tuning::lowPowerBurstS)
        return {BurstPhase::Active{addSeconds(now, Tuning::lowPowerBurstS - positionS)}};
    return {BurstPhase::Gap{addSeconds(now, cycleS - positionS)}};
}

}  // namespace ostrel
