/*
 * Builds the canned engine updates that the screenshot fixtures show from two small tables, one
 * for frames and one for fatigue, each keyed by preset. presetFixture lays a preset's frame and
 * fatigue over the menu-bar day ledger and the canned nudge ledger inside a monitoring update. The
 * other fixtures start from such an update and change one part: the baseline source, the frame, or
 * the run state with the frame removed. Frames and peaks are stamped with t0, so these values do
 * not move with the clock. Only stateFixture and dashboardFixture take a moment or a calendar from
 * the caller.
 */
#include "App/FixtureValues.hpp"

#include "Dashboard/DashboardFixtures.hpp"

namespace ostrel {

namespace {

// How far ahead of the build the low-power state's next burst lies.
constexpr double lowPowerNextBurstS = 42;
// In seconds: the paused fixture ends its pause this long after t0.
constexpr double pausedForS = 3600;

// One row of frame values per preset; the fields shared by all presets are set in frame().
struct FramePreset {
    double tiltDeg;
    double loadKg;
    Zone zone;
    double htPitchDeg;
    bool forwardHead;
};

// The heavy case breaks out of the switch, so the row after the switch serves both heavy and any
// value outside the enum. The menu-bar row derives its load from kgForTilt(23.0), while the watch
// row gives 15.2 kg as a literal for the same tilt.
FramePreset framePreset(FixtureValues::Preset preset) {
    switch (preset) {
        case FixtureValues::Preset::menuBar:
            return {23.0, kgForTilt(23.0), Zone::watch, 20.0, true};
        case FixtureValues::Preset::good:
            return {2.0, 6.3, Zone::good, 1.8, false};
        case FixtureValues::Preset::watch:
            return {23.0, 15.2, Zone::watch, 20.7, true};
        case FixtureValues::Preset::heavy:
            break;
    }
    return {46.0, 24.6, Zone::heavy, 41.4, true};
}

// The fatigue index, raw kg-min, daily ratio and peak kilograms of a preset (the peak is always at T0).
struct FatiguePreset {
    double fatigue;
    double rawKgMin;
    double ratio;
    double peakKg;
};

// Uses the same switch shape as framePreset: the heavy row after the switch is also the fallback.
FatiguePreset fatiguePreset(FixtureValues::Preset preset) {
    switch (preset) {
        case FixtureValues::Preset::menuBar:
            return {62.0, 298.0, 0.74, 21.6};
        case FixtureValues::Preset::good:
            return {12.0, 311.4, 0.18, 21.6};
        case FixtureValues::Preset::watch:
            return {62.0, 1349.4, 0.78, 21.6};
        case FixtureValues::Preset::heavy:
            break;
    }
    return {91.0, 2335.5, 1.35, 24.6};
}

// Any name not matched here, "state-uncalibrated" included, gives Uncalibrated. The away state is
// dated from t0, and the unavailable state gives the camera-in-use reason with no further detail.
RunState stateNamed(std::string_view name) {
    if (name == "state-away") return {RunState::Away{FixtureValues::t0()}};
    if (name == "state-unavailable")
        return {RunState::Unavailable{UnavailableReason{UnavailableReason::CameraInUse{std::nullopt}}}};
    if (name == "state-clamshell") return {RunState::Clamshell{}};
    if (name == "state-lowpower") return {RunState::LowPower{}};
    return {RunState::Uncalibrated{}};
}

// The menu-bar values with another run state and no frame.
EngineUpdate menuBarWithoutFrame(RunState state) {
    // Starts from the menu-bar update, so the fatigue and both ledgers stay the menu bar's. The
    // frame is dropped because these states show no reading.
    EngineUpdate update = FixtureValues::menubarWatchFixture();
    update.runState = std::move(state);
    update.frame.reset();
    return update;
}

}  // namespace

Instant FixtureValues::t0() {
    return instantFromUnixSeconds(t0UnixS);
}

// Copies the preset's row and adds the values fixed across presets: shoulder elevation 2.0,
// confidence 0.9, presence on, and a t0 timestamp.
DerivedFrame FixtureValues::frame(Preset preset) {
    const FramePreset values = framePreset(preset);
    DerivedFrame frame;
    frame.tiltDeg = values.tiltDeg;
    frame.loadKg = values.loadKg;
    frame.zone = values.zone;
    frame.htPitchDeg = values.htPitchDeg;
    frame.shoulderElev = 2.0;
    frame.patterns.forwardHead = values.forwardHead;
    frame.confidence = 0.9;
    frame.presence = true;
    frame.timestamp = t0();
    return frame;
}

FatigueState FixtureValues::fatigue(DayKey day, double fatigue, double rawKgMin, double ratio) {
    // Starting from zero(day) leaves every field not set below at the zero state's value.
    FatigueState state = FatigueState::zero(day);
    state.fatigue = fatigue;
    state.fatigueRawKgMin = rawKgMin;
    state.dailyLoadRatio = ratio;
    return state;
}

FatigueState FixtureValues::fatigue(Preset preset) {
    const FatiguePreset values = fatiguePreset(preset);
    FatigueState state = fatigue(fixtureDay, values.fatigue, values.rawKgMin, values.ratio);
    state.peak = PeakRecord{values.peakKg, t0()};
    return state;
}

// Starts from a fresh ledger of the fixture device, then sets the revision and copies every count
// over it.
DayLedger FixtureValues::ledger(int rev, DayKey date, FatigueState fatigue, const DayCounts& counts) {
    DayLedger ledger = DayLedger::fresh(std::string(deviceID), date, std::move(fatigue));
    ledger.rev = rev;
    ledger.healthySeconds = counts.healthyS;
    ledger.heavySeconds = counts.heavyS;
    ledger.monitoredSeconds = counts.monitoredS;
    ledger.longestHealthySeconds = counts.longestHealthyS;
    ledger.nudgesShown = counts.nudges;
    ledger.unloads = counts.unloads;
    ledger.patternMinutes = counts.patterns;
    return ledger;
}

DayLedger FixtureValues::menuBarLedger() {
    // In DayCounts order, these are 11 520 s healthy, 900 s heavy, 18 000 s monitored, 3 600 s
    // longest healthy, 2 nudges, 2 unloads and pattern minutes {12, 0, 3, 0}. Healthy is 11 520 /
    // 18 000 = 64% of monitored.
    return ledger(1, fixtureDay, fatigue(Preset::menuBar), DayCounts{11520, 900, 18000, 3600, 2, 2, {12, 0, 3, 0}});
}

NudgeLedger FixtureValues::nudgeLedger() {
    NudgeLedger ledger = NudgeLedger::fresh(fixtureDay);
    ledger.shownToday = 2;
    return ledger;
}

EngineUpdate FixtureValues::monitoring(FatigueState fatigue, DayLedger today) {
    EngineUpdate update;
    update.runState.value = RunState::Monitoring{};
    update.fatigue = std::move(fatigue);
    update.todayLedger = std::move(today);
    update.nudgeLedger = nudgeLedger();
    return update;
}

EngineUpdate FixtureValues::menubarWatchFixture() {
    return presetFixture(Preset::menuBar);
}

EngineUpdate FixtureValues::presetFixture(Preset preset) {
    // Every preset shares the menu-bar day ledger, so the good, watch and heavy updates differ
    // only in frame and fatigue.
    EngineUpdate update = monitoring(fatigue(preset), menuBarLedger());
    update.frame = PostureFrame{frame(preset)};
    return update;
}

EngineUpdate FixtureValues::autoBaselineFixture() {
    EngineUpdate update = presetFixture(Preset::watch);
    update.baselineSource = BaselineSource::auto_;
    return update;
}

EngineUpdate FixtureValues::popoverUnknownFixture() {
    EngineUpdate update = menubarWatchFixture();
    // The unknown frame keeps the menu-bar fatigue and ledgers and is stamped with t0 like every
    // canned frame.
    update.frame = PostureFrame{UnknownFrame{UnknownReason::lowConfidence, 0.2, true, t0()}};
    return update;
}

EngineUpdate FixtureValues::pausedFixture() {
    // The pause ends at t0 + 3 600 s, a fixed moment that does not depend on the caller's clock.
    return menuBarWithoutFrame({RunState::Paused{PauseEnd{PauseEnd::At{addSeconds(t0(), pausedForS)}}}});
}

EngineUpdate FixtureValues::stateFixture(std::string_view name, Instant now) {
    EngineUpdate update = menuBarWithoutFrame(stateNamed(name));
    // Only low-power gets a next burst. It is dated 42 s after `now` rather than t0, so it lies
    // ahead of the clock when the screenshot is taken.
    if (update.runState.is<RunState::LowPower>()) update.nextBurstAt = addSeconds(now, lowPowerNextBurstS);
    return update;
}

EngineUpdate FixtureValues::collectingFixture() {
    EngineUpdate update = menuBarWithoutFrame({RunState::Uncalibrated{}});
    update.autoProgress = AutoBaselineProgress{12, 30, 8.0, 20.0};
    return update;
}

// Passes the calendar through, because the dashboard's generated day depends on local dates.
EngineUpdate FixtureValues::dashboardFixture(const Calendar& calendar) {
    return DashboardFixtures::dashboard(calendar);
}

DayLedger FixtureValues::dashboardYesterday() {
    return DashboardFixtures::yesterday();
}

}  // namespace ostrel
