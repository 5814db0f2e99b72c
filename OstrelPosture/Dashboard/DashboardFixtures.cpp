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

DayLedger fixtureLedger(int rev, DayKey date, FatigueState fatigue) {
    DayLedger ledger = DayLedger::fresh("fixture", date, std::move(fatigue));
    ledger.rev = rev;
    return ledger;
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
        const BucketState state =
            load >= 20 ? BucketState::heavy : (load >= 12 ? BucketState::watch : BucketState::good);
        buckets.push_back(Bucket5m{start, load, load + 1.2, state, 300});
    }
    return buckets;
}

DayLedger DashboardFixtures::fullDay(DayKey date) {
    FatigueState fatigue = FatigueState::zero(date);
    fatigue.fatigue = 48.0;
    fatigue.dailyLoadRatio = 0.64;
    DayLedger ledger = fixtureLedger(1, date, fatigue);
    ledger.monitoredSeconds = 86400;
    ledger.healthySeconds = 60480;
    ledger.heavySeconds = 7200;
    ledger.nudgesShown = 4;
    ledger.unloads = 3;
    for (int start = 0; start < 1440; start += 5) {
        // A slow wave over the day with a faster ripple on top, shifted a little from day to day.
        const int k = start / 5 + date.day;
        const double load =
            14.0 + 7.0 * static_cast<double>((k * 7) % 24) / 24.0 - 3.0 * static_cast<double>(k % 5) / 5.0;
        const BucketState state =
            load >= 20 ? BucketState::heavy : (load >= 12 ? BucketState::watch : BucketState::good);
        ledger.buckets.push_back(Bucket5m{start, load, load + 1.0, state, 150});
    }
    return ledger;
}

EngineUpdate DashboardFixtures::dashboard(const Calendar& calendar) {
    FatigueState fatigue = FatigueState::zero(fixtureDay);
    fatigue.fatigue = 62.0;
    fatigue.fatigueRawKgMin = 300.0;
    fatigue.dailyLoadRatio = 0.78;
    fatigue.peak = PeakRecord{21.6, addSeconds(calendar.startOfDay(fixtureDay.civil()), (14 * 60 + 5) * 60.0)};

    DayLedger ledger = fixtureLedger(3, fixtureDay, fatigue);
    ledger.healthySeconds = 15336;
    ledger.heavySeconds = 2880;
    ledger.monitoredSeconds = 21600;
    ledger.longestHealthySeconds = 3600;
    ledger.nudgesShown = 2;
    ledger.unloads = 2;
    ledger.patternMinutes = {30, 10, 2, 8};
    ledger.buckets = generatedDay();

    EngineUpdate update = monitoringUpdate(fatigue, std::move(ledger));
    update.frame = PostureFrame{watchFrame()};
    update.baselineSource = BaselineSource::explicit_;
    return update;
}

DayLedger DashboardFixtures::yesterday() {
    FatigueState fatigue = FatigueState::zero(dayBefore);
    fatigue.fatigue = 55.0;
    fatigue.fatigueRawKgMin = 260.0;
    fatigue.dailyLoadRatio = 0.7;
    DayLedger ledger = fixtureLedger(5, dayBefore, fatigue);
    ledger.healthySeconds = 14400;
    ledger.heavySeconds = 2160;
    ledger.monitoredSeconds = 21600;
    ledger.longestHealthySeconds = 3000;
    ledger.nudgesShown = 1;
    ledger.unloads = 1;
    ledger.patternMinutes = {20, 8, 3, 5};
    ledger.buckets = {Bucket5m{600, 14.3, 20.0, BucketState::watch, 300}};
    return ledger;
}

EngineUpdate DashboardFixtures::empty() {
    const FatigueState fatigue = FatigueState::zero(fixtureDay);
    return monitoringUpdate(fatigue, fixtureLedger(0, fixtureDay, fatigue));
}

}  // namespace ostrel
