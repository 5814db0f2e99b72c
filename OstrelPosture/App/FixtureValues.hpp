#pragma once
#include <string_view>

#include "Domain/DayLedger.hpp"
#include "Domain/Nudge.hpp"
#include "Domain/PostureFrame.hpp"
#include "Engine/EngineUpdate.hpp"
#include "Foundation/Calendar.hpp"
#include "Foundation/Time.hpp"

namespace ostrel {

// The counts of a canned day ledger.
struct FixtureDayCounts {
    int healthyS = 0;
    int heavyS = 0;
    int monitoredS = 0;
    int longestHealthyS = 0;
    int nudges = 0;
    int unloads = 0;
    PatternMinutes patterns{};
};

// The canned values the screenshot fixtures show: engine updates, frames, fatigue states and ledgers built without a
// camera, a model or stored data. Pure functions; the moment and the calendar come in where a value depends on them.
struct FixtureValues {
    // 1 700 000 000 s after the epoch: the time of every canned frame.
    static constexpr double t0UnixS = 1'700'000'000;
    static constexpr DayKey fixtureDay{2026, 7, 14};
    static constexpr DayKey dayBefore{2026, 7, 13};
    static constexpr std::string_view deviceID = "fixture";

    // The frame and fatigue presets.
    enum class Preset { menuBar, good, watch, heavy };

    using DayCounts = FixtureDayCounts;

    static Instant t0();
    static DerivedFrame frame(Preset preset);
    static FatigueState fatigue(Preset preset);
    // A fatigue state of `day` without a peak or a rest in progress.
    static FatigueState fatigue(DayKey day, double fatigue, double rawKgMin, double ratio);
    // A ledger of the "fixture" device carrying `fatigue`.
    static DayLedger ledger(int rev, DayKey date, FatigueState fatigue, const DayCounts& counts = {});
    // The menu-bar day: 11 520 s healthy of 18 000 monitored, no buckets.
    static DayLedger menuBarLedger();
    // The fixture day with no nudge active and 2 shown.
    static NudgeLedger nudgeLedger();
    // Monitoring, no frame, the canned nudge ledger.
    static EngineUpdate monitoring(FatigueState fatigue, DayLedger today);

    // The status item's update: the menu-bar frame, fatigue and day.
    static EngineUpdate menubarWatchFixture();
    // The good, watch or heavy frame and fatigue over the menu-bar day (the menu-bar preset gives the same as
    // menubarWatchFixture()).
    static EngineUpdate presetFixture(Preset preset);
    // The watch update of a profile found automatically.
    static EngineUpdate autoBaselineFixture();
    // A low-confidence unknown frame over the menu-bar values.
    static EngineUpdate popoverUnknownFixture();
    // Paused for an hour from T0.
    static EngineUpdate pausedFixture();
    // The run state a "state-..." name stands for; "state-lowpower" also carries the next burst 42 s after `now`.
    static EngineUpdate stateFixture(std::string_view name, Instant now);
    // Uncalibrated, collecting an automatic baseline: 12 of 30 windows, 8 of 20 minutes.
    static EngineUpdate collectingFixture();
    // The dashboard's update with its generated day, and the day before it.
    static EngineUpdate dashboardFixture(const Calendar& calendar);
    static DayLedger dashboardYesterday();
};

}  // namespace ostrel
