#pragma once
#include <optional>

#include "Domain/DayLedger.hpp"
#include "Engine/EngineUpdate.hpp"
#include "Foundation/Calendar.hpp"
#include "Foundation/Time.hpp"

namespace ostrel {

// The canned inputs of the "dashboard" and "dashboard-empty" screenshot fixtures: a fixed day (2026-07-14) and the
// day before it, built without a camera, a model or stored data.
struct DashboardFixtures {
    static constexpr DayKey fixtureDay{2026, 7, 14};
    static constexpr DayKey dayBefore{2026, 7, 13};
    // 2025-07-11 07:42:00 UTC, the moment the "dashboard" fixture is dated with.
    static constexpr double fixtureNowUnixS = 1'752'219'720;
    static constexpr StreakInfo fixtureStreak{6, 11};

    // Monitoring, the watch frame, the dashboard fatigue (peak 21.6 kg at 14:05 of the fixture day in `calendar`)
    // and the dashboard ledger with its generated day of 76 buckets.
    static EngineUpdate dashboard(const Calendar& calendar);
    // The ledger of the day before: one bucket at 10:00, 14.3 kg.
    static DayLedger yesterday();
    // Monitoring, no frame, zero fatigue and an empty ledger.
    static EngineUpdate empty();
    // The generated buckets: every five minutes from 08:30 to 15:35 but for a gap from 12:10 to 12:55.
    static std::vector<Bucket5m> generatedDay();
    // A day monitored around the clock: 288 buckets whose loads sweep through all three zones, 70 % healthy, for
    // review screens and benchmarks over many stored days.
    static DayLedger fullDay(DayKey date);
};

}  // namespace ostrel
