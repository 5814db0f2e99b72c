#include "Dashboard/DashboardFixtures.hpp"

#include <algorithm>

namespace ostrel {
namespace {

constexpr double t0UnixS = 1'700'000'000;

DerivedFrame watchFrame() {
    DerivedFrame frame;
    frame.tiltDeg = 23.0;
    frame.loadKg = 15.2;
    frame.zone = Zone::watch;
    frame.htPitchDeg = 20.7;
    frame.shoulderElev = 2.0;
    frame.patterns.forwardHead = true;
    frame.confidence = 0.9;
    frame.presence = true;
    frame.timestamp = instantFromUnixSeconds(t0UnixS);
    return frame;
}

// The counts of a canned day.
struct DayCounts {
    int healthyS = 0;
    int heavyS = 0;
    int monitoredS = 0;
    int longestHealthyS = 0;
    int nudges = 0;
    int unloads = 0;
    PatternMinutes patterns{};
};

FatigueState fatigueOf(DayKey day, double fatigue, double rawKgMin, double ratio) {
    FatigueState state = FatigueState::zero(day);
    state.fatigue = fatigue;
    state.fatigueRawKgMin = rawKgMin;
    state.dailyLoadRatio = ratio;
    return state;
}

DayLedger fixtureLedger(int rev, DayKey date, FatigueState fatigue, const DayCounts& counts = {}) {
    DayLedger ledger = DayLedger::fresh("fixture", date, std::move(fatigue));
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

BucketState stateForLoad(double kg) {
    return kg >= 20 ? BucketState::heavy : (kg >= 12 ? BucketState::watch : BucketState::good);
}

NudgeLedger cannedNudgeLedger() {
    NudgeLedger ledger = NudgeLedger::fresh(DashboardFixtures::fixtureDay);
    ledger.shownToday = 2;
    return ledger;
}

EngineUpdate monitoringUpdate(FatigueState fatigue, DayLedger today) {
    EngineUpdate update;
    update.runState.value = RunState::Monitoring{};
    update.fatigue = std::move(fatigue);
    update.todayLedger = std::move(today);
    update.nudgeLedger = cannedNudgeLedger();
    return update;
}

}  // namespace

std::vector<Bucket5m> DashboardFixtures::generatedDay() {
    std::vector<Bucket5m> buckets;
    for (int start = 510; start <= 935; start += 5) {
        if (start >= 730 && start <= 775) continue;
        const int k = (start - 510) / 5;
        const double base = static_cast<double>(k % 24) / 24.0 * 7.0 + 9.0;
        const double load = std::min(start <= 810 ? base : base + 5.5, 24.0);
        buckets.push_back(Bucket5m{start, load, load + 1.2, stateForLoad(load), 300});
    }
    return buckets;
}

DayLedger DashboardFixtures::fullDay(DayKey date) {
    DayLedger ledger = fixtureLedger(1, date, fatigueOf(date, 48.0, 280.0, 0.64),
                                     DayCounts{60480, 7200, 86400, 5400, 4, 3, {40, 6, 4, 10}});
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
    FatigueState fatigue = fatigueOf(fixtureDay, 62.0, 300.0, 0.78);
    fatigue.peak = PeakRecord{21.6, addSeconds(calendar.startOfDay(fixtureDay.civil()), (14 * 60 + 5) * 60.0)};

    DayLedger ledger = fixtureLedger(3, fixtureDay, fatigue, DayCounts{15336, 2880, 21600, 3600, 2, 2, {30, 10, 2, 8}});
    ledger.buckets = generatedDay();

    EngineUpdate update = monitoringUpdate(fatigue, std::move(ledger));
    update.frame = PostureFrame{watchFrame()};
    update.baselineSource = BaselineSource::explicit_;
    return update;
}

DayLedger DashboardFixtures::yesterday() {
    DayLedger ledger = fixtureLedger(5, dayBefore, fatigueOf(dayBefore, 55.0, 260.0, 0.7),
                                     DayCounts{14400, 2160, 21600, 3000, 1, 1, {20, 8, 3, 5}});
    ledger.buckets = {Bucket5m{600, 14.3, 20.0, BucketState::watch, 300}};
    return ledger;
}

EngineUpdate DashboardFixtures::empty() {
    const FatigueState fatigue = FatigueState::zero(fixtureDay);
    return monitoringUpdate(fatigue, fixtureLedger(0, fixtureDay, fatigue));
}

}  // namespace ostrel
