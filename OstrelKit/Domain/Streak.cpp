#include "Domain/Streak.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <set>

#include "Foundation/Calendar.hpp"

namespace ostrel {

namespace {

constexpr int minMonitoredS = 3600;
constexpr double minHealthyShare = 0.6;
// Years the calendar types hold without wrapping; keys outside them name no day we can step.
constexpr std::int64_t maxAbsYear = 30000;

bool qualifies(const DayLedger& ledger) {
    return ledger.monitoredSeconds >= minMonitoredS &&
           static_cast<double>(ledger.healthySeconds) / static_cast<double>(ledger.monitoredSeconds) >= minHealthyShare;
}

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// The day a key names on the Gregorian calendar in UTC. Months and days out of range are carried over
// as the calendar does (month 13 is January of the next year; 30 February is 2 March in a common
// year), so a stored key and its normal form are the same day.
std::optional<std::chrono::sys_days> utcDay(DayKey key) {
    const std::int64_t months = static_cast<std::int64_t>(key.year) * 12 + (static_cast<std::int64_t>(key.month) - 1);
    const std::int64_t year = floorDiv(months, 12);
    if (year < -maxAbsYear || year > maxAbsYear) return std::nullopt;
    const int month = static_cast<int>(months - year * 12) + 1;
    const auto firstOfMonth = toSysDays(CivilDate{static_cast<int>(year), month, 1});
    return firstOfMonth + std::chrono::days(static_cast<std::int64_t>(key.day) - 1);
}

}  // namespace

StreakInfo streak(const std::vector<DayLedger>& from, DayKey today) {
    std::set<std::chrono::sys_days> qualifying;  // ordered, so runs are neighbours
    for (const auto& ledger : from)
        if (qualifies(ledger))
            if (auto day = utcDay(ledger.date)) qualifying.insert(*day);

    int current = 0;
    if (auto todayDay = utcDay(today)) {
        auto day = qualifying.count(*todayDay) ? *todayDay : *todayDay - std::chrono::days(1);
        for (; qualifying.count(day); day -= std::chrono::days(1)) ++current;
    }

    int best = 0;
    int run = 0;
    std::optional<std::chrono::sys_days> previous;
    for (auto day : qualifying) {
        run = (previous && day - *previous == std::chrono::days(1)) ? run + 1 : 1;
        best = std::max(best, run);
        previous = day;
    }
    return StreakInfo{current, std::max(best, current)};
}

}  // namespace ostrel
