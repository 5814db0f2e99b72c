/*
 * Builds canned engine updates for the popover's tests and review screens. `popoverUpdate` fills
 * one fixed day's fatigue and ledger, and `monitoringUpdate` then sets the frame, fatigue and load
 * ratio on top of it. The good, watch and heavy updates raise tilt, load, fatigue and ratio
 * together; the unknown, paused and collecting updates change only the frame or the run state.
 * Every timestamp derives from `popoverT0`, so the fixtures are the same on every run.
 */
#pragma once
#include "Domain/LoadModel.hpp"
#include "Engine/EngineUpdate.hpp"
#include "Foundation/Time.hpp"

// Canned engine updates for the popover's tests and review screens, after the shell's screenshot fixtures.
namespace ostrel::test {

// 1 700 000 000 s after 1970.
inline Instant popoverT0() {
    return instantFromUnixSeconds(1'700'000'000);
}

inline PostureFrame knownFrame(double tiltDeg, double loadKg, Zone zone, double confidence = 0.9) {
    DerivedFrame frame;
    frame.tiltDeg = tiltDeg;
    frame.loadKg = loadKg;
    frame.zone = zone;
    // The pitch tracks the tilt at nine tenths: a tilt of 23 gives 20.7.
    frame.htPitchDeg = tiltDeg * 0.9;
    frame.shoulderElev = 2.0;
    frame.confidence = confidence;
    frame.timestamp = popoverT0();
    return PostureFrame{frame};
}

inline PostureFrame unknownFrame() {
    return PostureFrame{UnknownFrame{UnknownReason::lowConfidence, 0.2, true, popoverT0()}};
}

// Monitoring with the menu-bar day: fatigue 62, ratio 0.74, 3 h 12 m healthy, two nudges and two unloads.
inline EngineUpdate popoverUpdate(RunState state = RunState{RunState::Monitoring{}},
                                  std::optional<PostureFrame> frame = std::nullopt) {
    EngineUpdate update;
    update.runState = std::move(state);
    update.frame = std::move(frame);
    update.fatigue.fatigue = 62.0;
    update.fatigue.fatigueRawKgMin = 298.0;
    update.fatigue.dailyLoadRatio = 0.74;
    update.fatigue.day = DayKey{2026, 7, 14};
    update.todayLedger.deviceID = "fixture";
    update.todayLedger.date = DayKey{2026, 7, 14};
    // 11 520 s is the 3 h 12 m of the comment above; the 900 heavy seconds are 15 minutes of the
    // 18 000 monitored (5 h).
    update.todayLedger.healthySeconds = 11520;
    update.todayLedger.heavySeconds = 900;
    update.todayLedger.monitoredSeconds = 18000;
    update.todayLedger.nudgesShown = 2;
    update.todayLedger.unloads = 2;
    return update;
}

// Monitoring a known frame, with the day's fatigue and load ratio as given.
inline EngineUpdate monitoringUpdate(PostureFrame frame, double fatigue, double dailyLoadRatio) {
    // Only fatigue and the load ratio change; the ledger stays that of `popoverUpdate`.
    EngineUpdate update = popoverUpdate(RunState{RunState::Monitoring{}}, std::move(frame));
    update.fatigue.fatigue = fatigue;
    update.fatigue.dailyLoadRatio = dailyLoadRatio;
    return update;
}

inline EngineUpdate goodUpdate() {
    return monitoringUpdate(knownFrame(2.0, 6.3, Zone::good), 12.0, 0.18);
}

inline EngineUpdate watchUpdate() {
    return monitoringUpdate(knownFrame(23.0, 15.2, Zone::watch), 62.0, 0.78);
}

inline EngineUpdate heavyUpdate() {
    return monitoringUpdate(knownFrame(46.0, 24.6, Zone::heavy), 91.0, 1.35);
}

inline EngineUpdate unknownUpdate() {
    // Made without `monitoringUpdate`, so it keeps the defaults of fatigue 62 and ratio 0.74.
    return popoverUpdate(RunState{RunState::Monitoring{}}, unknownFrame());
}

inline EngineUpdate pausedUpdate() {
    // The pause ends 3 600 s (one hour) after `popoverT0`.
    return popoverUpdate(RunState{RunState::Paused{PauseEnd{PauseEnd::At{addSeconds(popoverT0(), 3600)}}}});
}

inline EngineUpdate collectingUpdate() {
    EngineUpdate update = popoverUpdate(RunState{RunState::Uncalibrated{}});
    update.autoProgress = AutoBaselineProgress{12, 30, 8.0, 20.0};
    return update;
}

}  // namespace ostrel::test
