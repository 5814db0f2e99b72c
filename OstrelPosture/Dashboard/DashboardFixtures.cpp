/*
 * Builds fixed dashboard data without a camera or store, with FixtureValues supplying the ledger
 * and fatigue scaffolding. generatedDay and fullDay synthesise five-minute buckets whose zone
 * comes from stateForLoad, on the same 12 and 20 kg thresholds as the dashboard's colour bands.
 * dashboard swaps the generated day into its ledger and adds a frame and an explicit baseline;
 * yesterday and empty give the companion day and the blank state.
 */
#include "Dashboard/DashboardFixtures.hpp"

#include <algorithm>

#include "App/FixtureValues.hpp"

namespace ostrel {
namespace {

using Preset = FixtureValues::Preset;

// 20 kg and above is heavy, 12 up to 20 is watch, below 12 is good.
BucketState stateForLoad(double kg) {
    return kg >= 20 ? BucketState::heavy : (kg >= 12 ? BucketState::watch : BucketState::good);
}

}  // namespace

std::vector<Bucket5m> DashboardFixtures::generatedDay() {
    std::vector<Bucket5m> buckets;
    // start is minutes after midnight: 510 is 08:30 and 935 is 15:35, 86 slots less the ten
    // skipped from 12:10 to 12:55, which leaves 76.
    for (int start = 510; start <= 935; start += 5) {
        if (start >= 730 && start <= 775) continue;
        // k counts slots from 08:30 including the skipped ones, so the sawtooth keeps its phase
        // across the gap: it climbs from 9 kg to about 15.7 kg over 24 slots and restarts.
        const int k = (start - 510) / 5;
        const double base = static_cast<double>(k % 24) / 24.0 * 7.0 + 9.0;
        // From 13:35 on each load is 5.5 kg higher. Example: 14:15 is k 69, 69 % 24 = 21, base 9 +
        // 7 · 21 / 24 = 15.125, load 20.625, heavy.
        const double load = std::min(start <= 810 ? base : base + 5.5, 24.0);
        buckets.push_back(Bucket5m{start, load, load + 1.2, stateForLoad(load), 300});
    }
    return buckets;
}

DayLedger DashboardFixtures::fullDay(DayKey date) {
    DayLedger ledger = FixtureValues::ledger(1, date, FixtureValues::fatigue(date, 48.0, 280.0, 0.64),
                                             FixtureValues::DayCounts{60480, 7200, 86400, 5400, 4, 3, {40, 6, 4, 10}});
    for (int start = 0; start < 1440; start += 5) {
        // A slow wave over the day with a faster ripple on top, shifted a little from day to day.
        const int k = start / 5 + date.day;
        const double load =
            14.0 + 7.0 * static_cast<double>((k * 7) % 24) / 24.0 - 3.0 * static_cast<double>(k % 5) / 5.0;
        ledger.buckets.push_back(Bucket5m{start, load, load + 1.0, stateForLoad(load), 150});
    }
    return ledger;
}

EngineUpdate DashboardFixtures::dashboard(const Calendar& calendar) {
    FatigueState fatigue = FixtureValues::fatigue(fixtureDay, 62.0, 300.0, 0.78);
    // 14:05 is taken as 50,700 seconds after the calendar's start of the fixture day.
    fatigue.peak = PeakRecord{21.6, addSeconds(calendar.startOfDay(fixtureDay.civil()), (14 * 60 + 5) * 60.0)};

    DayLedger ledger = FixtureValues::ledger(3, fixtureDay, fatigue,
                                             FixtureValues::DayCounts{15336, 2880, 21600, 3600, 2, 2, {30, 10, 2, 8}});
    // The generated buckets replace whatever buckets FixtureValues::ledger built.
    ledger.buckets = generatedDay();

    EngineUpdate update = FixtureValues::monitoring(fatigue, std::move(ledger));
    update.frame = PostureFrame{FixtureValues::frame(Preset::watch)};
    update.baselineSource = BaselineSource::explicit_;
    return update;
}

DayLedger DashboardFixtures::yesterday() {
    DayLedger ledger = FixtureValues::ledger(5, dayBefore, FixtureValues::fatigue(dayBefore, 55.0, 260.0, 0.7),
                                             FixtureValues::DayCounts{14400, 2160, 21600, 3000, 1, 1, {20, 8, 3, 5}});
    // 600 minutes after midnight is 10:00.
    ledger.buckets = {Bucket5m{600, 14.3, 20.0, BucketState::watch, 300}};
    return ledger;
}

EngineUpdate DashboardFixtures::empty() {
    const FatigueState fatigue = FatigueState::zero(fixtureDay);
    return FixtureValues::monitoring(fatigue, FixtureValues::ledger(0, fixtureDay, fatigue));
}

}  // namespace ostrel
