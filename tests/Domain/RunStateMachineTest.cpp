/*
 * Exercises the run state machine as a pure reducer plus two derivations. reduceConditions folds
 * one RunEvent into a RunConditions value, and deriveRunState and deriveCapturePolicy each read a
 * finished RunConditions without changing it. The long-run test threads one conditions value
 * through every event in order. The priority test builds conditions by hand to show where the
 * state ranking and the capture-policy ranking disagree. The remaining tests pin down pause
 * generations, which events clear an absence, that the passed time leaves results unchanged, and
 * the 45-second burst cycle.
 */
#include "Domain/RunStateMachine.hpp"

#include <gtest/gtest.h>

#include "PostureTestTime.hpp"

namespace ostrel {
namespace {

using test::atS;

// Pause ends shared by the tables. A pause end is only carried as data and is never compared with
// the clock, as TheClockDoesNotEnterTheReducer checks.
const PauseEnd tomorrow{PauseEnd::UntilTomorrow{}};
PauseEnd pauseAt(double s) {
    return PauseEnd{PauseEnd::At{atS(s)}};
}

// Expected states and capture policies, named so each table row reads as the values the
// derivations should give.
const RunState monitoring{RunState::Monitoring{}};
const RunState uncalibrated{RunState::Uncalibrated{}};
const RunState lowPower{RunState::LowPower{}};
const RunState screenLocked{RunState::ScreenLocked{}};
const RunState clamshell{RunState::Clamshell{}};
RunState away(double s) {
    return RunState{RunState::Away{atS(s)}};
}
RunState paused(PauseEnd end) {
    return RunState{RunState::Paused{end}};
}
RunState unavailable(UnavailableReason reason) {
    return RunState{RunState::Unavailable{reason}};
}

const UnavailableReason denied{UnavailableReason::PermissionDenied{}};
const UnavailableReason noCamera{UnavailableReason::NoCamera{}};
UnavailableReason inUse(std::optional<std::string> app) {
    return UnavailableReason{UnavailableReason::CameraInUse{app}};
}

const CapturePolicy full{CapturePolicy::Full{}};
const CapturePolicy bursts{CapturePolicy::Bursts{}};
const CapturePolicy presenceOnly{CapturePolicy::PresenceOnly{}};
CapturePolicy off(CaptureOffReason reason) {
    return CapturePolicy{CapturePolicy::Off{reason}};
}
// Capture-off policies carry their cause, so a paused run and a locked screen compare unequal even
// though both stop capture.
const CapturePolicy offPaused = off({CaptureOffReason::Paused{}});
const CapturePolicy offLocked = off({CaptureOffReason::ScreenLocked{}});
const CapturePolicy offLid = off({CaptureOffReason::Clamshell{}});
CapturePolicy offUnavailable(UnavailableReason reason) {
    return off({CaptureOffReason::Unavailable{reason}});
}

TEST(RunStateMachineTest, StateAndPolicyFollowALongRunOfEvents) {
    struct Step {
        RunEvent event;
        RunState state;
        CapturePolicy policy;
        // Expected lastPauseGeneration after the event: it rises by one on each UserPaused and no
        // other event in the table moves it.
        std::int64_t generation;
    };
    // A traced stretch: PauseExpired{1} after the second pause changes nothing because generation
    // 1 is no longer current. PauseExpired{2} ends the pause and reveals the locked screen
    // underneath. ScreenUnlocked then drops the absence reported at 20 s and leaves low power on,
    // giving lowPower with bursts.
    const Step steps[] = {
        {{RunEvent::PermissionGranted{}}, uncalibrated, full, 0},
        {{RunEvent::Calibrated{}}, monitoring, full, 0},
        {{RunEvent::PresenceLost{atS(10)}}, away(10), presenceOnly, 0},
        {{RunEvent::LowPowerChanged{true}}, lowPower, presenceOnly, 0},
        {{RunEvent::PresenceRegained{}}, lowPower, bursts, 0},
        {{RunEvent::UserPaused{pauseAt(900)}}, paused(pauseAt(900)), offPaused, 1},
        {{RunEvent::ScreenLocked{}}, paused(pauseAt(900)), offPaused, 1},
        {{RunEvent::UserPaused{tomorrow}}, paused(tomorrow), offPaused, 2},
        {{RunEvent::PauseExpired{1}}, paused(tomorrow), offPaused, 2},
        {{RunEvent::PauseExpired{2}}, screenLocked, offLocked, 2},
        {{RunEvent::PresenceLost{atS(20)}}, screenLocked, offLocked, 2},
        {{RunEvent::ScreenUnlocked{}}, lowPower, bursts, 2},
        {{RunEvent::LidClosed{}}, clamshell, offLid, 2},
        {{RunEvent::CameraOccupied{std::nullopt}}, clamshell, offLid, 2},
        {{RunEvent::LidOpened{}}, unavailable(inUse(std::nullopt)), offUnavailable(inUse(std::nullopt)), 2},
        {{RunEvent::CameraGone{}}, unavailable(noCamera), offUnavailable(noCamera), 2},
        {{RunEvent::PermissionDenied{}}, unavailable(denied), offUnavailable(denied), 2},
        {{RunEvent::CameraFreed{}}, unavailable(denied), offUnavailable(denied), 2},
        {{RunEvent::PermissionGranted{}}, lowPower, bursts, 2},
        {{RunEvent::LowPowerChanged{false}}, monitoring, full, 2},
        {{RunEvent::CalibrationCleared{}}, uncalibrated, full, 2},
        {{RunEvent::PresenceLost{atS(30)}}, uncalibrated, presenceOnly, 2},
        {{RunEvent::UserResumed{}}, uncalibrated, full, 2},
        {{RunEvent::Calibrated{}}, monitoring, full, 2},
        {{RunEvent::CameraOccupied{"Meet"}}, unavailable(inUse("Meet")), offUnavailable(inUse("Meet")), 2},
        {{RunEvent::CameraFreed{}}, monitoring, full, 2},
        {{RunEvent::UserPaused{tomorrow}}, paused(tomorrow), offPaused, 3},
        {{RunEvent::UserResumed{}}, monitoring, full, 3},
    };
    // One conditions value is carried across all rows, so each row's expectation depends on every
    // event before it; reordering rows changes what they test.
    RunConditions conditions = RunConditions::initial();
    int index = 0;
    for (const auto& step : steps) {
        // The trace shows the row's zero-based position, and the post-increment leaves index one
        // higher for the timestamp on the next line, so row 0 is reduced at atS(1).
        SCOPED_TRACE(testing::Message() << "event #" << index++);
        // The timestamp differs per row, but it does not change the outcome for the events checked
        // in TheClockDoesNotEnterTheReducer.
        conditions = reduceConditions(conditions, step.event, atS(index));
        EXPECT_EQ(deriveRunState(conditions), step.state) << toString(deriveRunState(conditions));
        EXPECT_EQ(deriveCapturePolicy(conditions), step.policy) << toString(deriveCapturePolicy(conditions));
        EXPECT_EQ(conditions.lastPauseGeneration, step.generation);
        // No event in the table sets reliefActive, so relief never appears in this run; it is
        // covered by the hand-built conditions below.
        EXPECT_FALSE(conditions.reliefActive);
    }
}

// Builds conditions by hand, bypassing the reducer, so combinations the event sequence never
// reaches can still be ranked.
TEST(RunStateMachineTest, PriorityOrdersOfStateAndPolicyDiffer) {
    // Starts from the initial conditions and applies one mutation lambda, leaving every other
    // field at its initial value.
    auto with = [](auto change) {
        RunConditions c = RunConditions::initial();
        change(c);
        return c;
    };
    struct Case {
        const char* name;
        RunConditions conditions;
        RunState state;
        CapturePolicy policy;
    };
    // Where the rankings split: with low power and an absence, the state reports LowPower but the
    // policy drops to presenceOnly. Relief outranks a locked screen for the state, yet capture is
    // off for the lock. Among unavailable causes, denied outranks missing, which outranks
    // occupied. A closed lid outranks all three, and a lock outranks the lid.
    const Case cases[] = {
        {"initial", RunConditions::initial(), uncalibrated, full},
        {"calibrated", with([](auto& c) { c.calibrated = true; }), monitoring, full},
        {"calibrated, away", with([](auto& c) { c.calibrated = true, c.absentSince = atS(5); }), away(5), presenceOnly},
        {"calibrated, low power", with([](auto& c) { c.calibrated = true, c.lowPower = true; }), lowPower, bursts},
        {"calibrated, low power, away",
         with([](auto& c) { c.calibrated = true, c.lowPower = true, c.absentSince = atS(5); }), lowPower, presenceOnly},
        {"uncalibrated, away", with([](auto& c) { c.absentSince = atS(5); }), uncalibrated, presenceOnly},
        {"relief", with([](auto& c) { c.reliefActive = true; }), RunState{RunState::ReliefSession{}}, full},
        {"relief, locked", with([](auto& c) { c.reliefActive = true, c.screenLocked = true; }),
         RunState{RunState::ReliefSession{}}, offLocked},
        {"paused, locked", with([](auto& c) {
             // A pause whose end lies before the zero instant still outranks the lock, since the
             // derivations never compare the end with a clock.
             c.pause = PauseState{pauseAt(-60), 4}, c.screenLocked = true;
         }),
         paused(pauseAt(-60)), offPaused},
        {"locked, lid closed", with([](auto& c) { c.screenLocked = true, c.clamshell = true; }), screenLocked,
         offLocked},
        {"lid closed, denied", with([](auto& c) { c.clamshell = true, c.cameraPermissionDenied = true; }), clamshell,
         offLid},
        {"denied, missing", with([](auto& c) { c.cameraPermissionDenied = true, c.cameraMissing = true; }),
         unavailable(denied), offUnavailable(denied)},
        {"missing, occupied", with([](auto& c) { c.cameraMissing = true, c.cameraOccupied = CameraOccupancy{"X"}; }),
         unavailable(noCamera), offUnavailable(noCamera)},
        {"occupied without name", with([](auto& c) { c.cameraOccupied = CameraOccupancy{}; }),
         unavailable(inUse(std::nullopt)), offUnavailable(inUse(std::nullopt))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(deriveRunState(c.conditions), c.state) << toString(deriveRunState(c.conditions));
        EXPECT_EQ(deriveCapturePolicy(c.conditions), c.policy) << toString(deriveCapturePolicy(c.conditions));
    }
}

// Each UserPaused takes the next generation number and replaces any running pause; PauseExpired
// acts only when its number matches the current pause.
TEST(RunStateMachineTest, PauseGenerationsNumberThePauses) {
    RunConditions c = reduceConditions(RunConditions::initial(), {RunEvent::UserPaused{tomorrow}}, atS(0));
    EXPECT_EQ(c.pause, (PauseState{tomorrow, 1}));
    c = reduceConditions(c, {RunEvent::UserPaused{pauseAt(60)}}, atS(0));
    EXPECT_EQ(c.pause, (PauseState{pauseAt(60), 2}));
    // A stale expiry from the first pause leaves the whole conditions value equal to before, not
    // just the pause.
    EXPECT_EQ(reduceConditions(c, {RunEvent::PauseExpired{1}}, atS(0)), c);
    c = reduceConditions(c, {RunEvent::PauseExpired{2}}, atS(0));
    EXPECT_EQ(c.pause, std::nullopt);
    // Ending the pause keeps lastPauseGeneration, so a later pause numbers on from 2 rather than
    // restarting.
    EXPECT_EQ(c.lastPauseGeneration, 2);
    // A repeated expiry for a pause that has already ended changes nothing.
    EXPECT_EQ(reduceConditions(c, {RunEvent::PauseExpired{2}}, atS(0)), c);
}

// UserResumed clears absentSince even with no pause in effect and leaves the generation counter
// alone; locking keeps a pending absence while unlocking drops it.
TEST(RunStateMachineTest, ResumeAndUnlockClearTheAbsence) {
    RunConditions away = RunConditions::initial();
    away.absentSince = atS(3);
    away.lastPauseGeneration = 7;
    const RunConditions resumed = reduceConditions(away, {RunEvent::UserResumed{}}, atS(0));
    EXPECT_EQ(resumed.absentSince, std::nullopt);
    EXPECT_EQ(resumed.lastPauseGeneration, 7);
    EXPECT_EQ(reduceConditions(away, {RunEvent::ScreenLocked{}}, atS(0)).absentSince, atS(3));
    EXPECT_EQ(reduceConditions(away, {RunEvent::ScreenUnlocked{}}, atS(0)).absentSince, std::nullopt);
    // A later absence report replaces an earlier one.
    EXPECT_EQ(reduceConditions(away, {RunEvent::PresenceLost{atS(9)}}, atS(0)).absentSince, atS(9));
}

// Reducing the same event at instant 0 and at 1e6 seconds must give equal conditions for each of
// these three events.
TEST(RunStateMachineTest, TheClockDoesNotEnterTheReducer) {
    RunConditions c = RunConditions::initial();
    c.pause = PauseState{pauseAt(-3600), 1};  // its end lies in the past; the pause still holds
    for (const RunEvent& e : {RunEvent{RunEvent::Calibrated{}}, RunEvent{RunEvent::UserPaused{pauseAt(5)}},
                              RunEvent{RunEvent::PresenceLost{atS(1)}}}) {
        EXPECT_EQ(reduceConditions(c, e, atS(0)), reduceConditions(c, e, atS(1e6)));
    }
    // A pause ends only through a PauseExpired event with the matching generation; the derivations
    // leave a pause whose end has passed in force.
    EXPECT_EQ(deriveRunState(c), paused(pauseAt(-3600)));
    EXPECT_EQ(deriveCapturePolicy(c), offPaused);
}

// Bursts repeat every 45 seconds from the schedule's anchor. The first 3 seconds of each cycle are
// Active, reporting when they end, and the rest is a Gap, reporting when the next cycle starts.
TEST(RunStateMachineTest, BurstPhaseCountsThreeOfEveryFortyFiveSecondsFromTheAnchor) {
    const BurstSchedule schedule{atS(1000), 5};
    auto active = [](double endsAt) { return BurstPhase{BurstPhase::Active{atS(1000 + endsAt)}}; };
    auto gap = [](double next) { return BurstPhase{BurstPhase::Gap{atS(1000 + next)}}; };
    // Cycle starts sit at whole multiples of 45 from the anchor, counted downward for earlier
    // times. So -1 and -42 lie in the gap of the cycle starting at -45 and report gap(0), while
    // -42.5 and -45 fall in that cycle's active window ending at -42. -90.5 lies in the gap of the
    // cycle starting at -135, which ends at -90.
    const std::pair<double, BurstPhase> cases[] = {
        {0, active(3)},     {2.5, active(3)},   {2.999, active(3)}, {3, gap(45)},
        {44.9, gap(45)},    {45, active(48)},   {47.9, active(48)}, {48, gap(90)},
        {91, active(93)},   {-1, gap(0)},       {-42, gap(0)},      {-42.5, active(-42)},
        {-45, active(-42)}, {-44, active(-42)}, {-90.5, gap(-90)},  {45 * 1000.0 + 1, active(45 * 1000.0 + 3)},
    };
    for (const auto& [offsetS, expected] : cases) {
        SCOPED_TRACE(offsetS);
        // Offsets are relative to the anchor; the 45001 case checks that the thousandth cycle
        // still lines up exactly, active until 45003.
        EXPECT_EQ(burstPhase(schedule, atS(1000 + offsetS)), expected);
    }
}

}  // namespace
}  // namespace ostrel
