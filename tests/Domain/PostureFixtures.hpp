#pragma once
#include <chrono>

#include "Domain/LoadModel.hpp"
#include "Domain/PostureFrame.hpp"
#include "Domain/RunConditions.hpp"
#include "Domain/Tuning.hpp"
#include "Foundation/Time.hpp"
#include "Foundation/Uuid.hpp"

// Small builders shared by the ledger, fatigue and nudge tests.
namespace ostrel::test {

// An instant given by its UTC calendar date and time of day.
inline Instant utc(int year, int month, int day, int hour = 0, int minute = 0, double second = 0) {
    using namespace std::chrono;
    auto date = sys_days{std::chrono::year{year} / std::chrono::month{static_cast<unsigned>(month)} /
                         std::chrono::day{static_cast<unsigned>(day)}};
    return addSeconds(Instant{date.time_since_epoch()}, hour * 3600.0 + minute * 60.0 + second);
}

// A time of day on 7 March 2025, the day the ledger and fatigue tests play out on.
inline Instant at(int hour, int minute, double second = 0) {
    return utc(2025, 3, 7, hour, minute, second);
}

// 10:00 on that day, where the accrual and nudge tests start.
inline const Instant t0 = at(10, 0);

// The tuning the rules run with unless a test changes one of its values.
inline const Tuning defaultTuning = Tuning::defaults();

inline PostureFrame knownFrame(double loadKg, Zone zone, Instant at, double confidence = 0.9) {
    DerivedFrame frame;
    frame.loadKg = loadKg;
    frame.zone = zone;
    frame.confidence = confidence;
    frame.timestamp = at;
    return PostureFrame{frame};
}

inline PostureFrame unknownFrame(Instant at) {
    UnknownFrame frame;
    frame.reason = UnknownReason::lowConfidence;
    frame.timestamp = at;
    return PostureFrame{frame};
}

// A fixed identifier numbered n, for exact nudge identifiers.
inline Uuid idNumber(int n) {
    Uuid id;
    id.bytes[15] = static_cast<std::uint8_t>(n);
    return id;
}

inline RunState monitoring() {
    return RunState{RunState::Monitoring{}};
}
inline RunState lowPower() {
    return RunState{RunState::LowPower{}};
}
inline RunState screenLocked() {
    return RunState{RunState::ScreenLocked{}};
}
inline RunState awaySince(Instant since) {
    return RunState{RunState::Away{since}};
}
inline RunState uncalibrated() {
    return RunState{RunState::Uncalibrated{}};
}
inline RunState clamshell() {
    return RunState{RunState::Clamshell{}};
}

}  // namespace ostrel::test
