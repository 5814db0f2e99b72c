/*
 * Tests the streak count over daily ledgers. A day qualifies once it has at least an hour
 * monitored with at least 60 percent of that time healthy. streak reports the current run of
 * consecutive qualifying days reaching today or yesterday, together with the best run anywhere.
 * Ledgers are built with only the two second counts set, so only those counts vary between cases.
 */
#include "Domain/Streak.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace ostrel {
namespace {

// Starts from a fresh ledger with zero fatigue for the date and overwrites only the monitored and
// healthy seconds.
DayLedger ledger(DayKey date, int monitoredSeconds, int healthySeconds) {
    auto result = DayLedger::fresh("device", date, FatigueState::zero(date));
    result.monitoredSeconds = monitoredSeconds;
    result.healthySeconds = healthySeconds;
    return result;
}

// A day that qualifies with room to spare: two hours monitored, all of it healthy.
DayLedger good(DayKey date) {
    return ledger(date, 7200, 7200);
}

TEST(Streak, ADayQualifiesWithAnHourMonitoredAndSixtyPercentHealthy) {
    struct Case {
        int monitoredSeconds;
        int healthySeconds;
        bool qualifies;
    };
    // Both thresholds are inclusive: 2160 of 3600 is exactly 0.6 and qualifies, while 4319 of 7200
    // is about 0.59986 and does not.
    const Case cases[] = {
        {3600, 2160, true},                  // exactly one hour, exactly 0.6
        {3599, 3599, false},                 // under an hour, whatever the healthy share
        {7200, 4319, false},                 // just under 0.6
        {7200, 4320, true},  {0, 0, false},  // nothing monitored never qualifies
    };
    const DayKey today{2025, 3, 7};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.monitoredSeconds << " s monitored, " << c.healthySeconds << " s healthy");
        // A single ledger for today, so current and best are both 1 or both 0.
        const auto info = streak({ledger(today, c.monitoredSeconds, c.healthySeconds)}, today);
        EXPECT_EQ(info.current, c.qualifies ? 1 : 0);
        EXPECT_EQ(info.best, c.qualifies ? 1 : 0);
    }
}

// current and best are the expected run lengths when streak is evaluated on today.
struct Scenario {
    const char* name;
    std::vector<DayKey> qualifyingDays;
    DayKey today;
    int current;
    int best;
};

// Day keys are normalized before comparing: February 29, 2025 counts as March 1, and month 13 of
// 2024 as January 2025, so each closes the gap it seems to leave.
TEST(Streak, CurrentAndBestRunsOverCalendarEdges) {
    // current counts a run ending yesterday (2 for March 5 and 6, seen on March 7) but drops to 0
    // once a whole day has passed. Input order does not matter, and a repeated date counts once.
    const Scenario scenarios[] = {
        {"nothing", {}, {2025, 3, 7}, 0, 0},
        {"ended yesterday", {{2025, 3, 1}, {2025, 3, 2}, {2025, 3, 3}, {2025, 3, 5}, {2025, 3, 6}}, {2025, 3, 7}, 2, 3},
        {"ended two days ago",
         {{2025, 3, 1}, {2025, 3, 2}, {2025, 3, 3}, {2025, 3, 5}, {2025, 3, 6}},
         {2025, 3, 8},
         0,
         3},
        {"today and four before",
         {{2025, 3, 7}, {2025, 3, 3}, {2025, 3, 6}, {2025, 3, 4}, {2025, 3, 5}},
         {2025, 3, 7},
         5,
         5},
        {"over a leap day", {{2024, 2, 28}, {2024, 2, 29}, {2024, 3, 1}}, {2024, 3, 1}, 3, 3},
        {"leap day missing", {{2024, 2, 28}, {2024, 3, 1}}, {2024, 3, 1}, 1, 1},
        {"end of February in a common year", {{2025, 2, 28}, {2025, 3, 1}}, {2025, 3, 2}, 2, 2},
        {"over a year end", {{2025, 12, 30}, {2025, 12, 31}, {2026, 1, 1}}, {2026, 1, 2}, 3, 3},
        {"year end of a leap year", {{2024, 12, 31}, {2025, 1, 1}}, {2025, 1, 1}, 2, 2},
        {"a day twice counts once", {{2025, 3, 5}, {2025, 3, 5}, {2025, 3, 6}}, {2025, 3, 6}, 2, 2},
        {"best run before a shorter current one",
         {{2025, 1, 10}, {2025, 1, 11}, {2025, 1, 12}, {2025, 1, 13}, {2025, 3, 6}},
         {2025, 3, 7},
         1,
         4},
        {"keys out of range are carried over", {{2025, 2, 28}, {2025, 2, 29}, {2025, 3, 2}}, {2025, 3, 2}, 3, 3},
        {"month thirteen is next January", {{2024, 12, 31}, {2024, 13, 1}}, {2025, 1, 2}, 2, 2},
    };
    for (const auto& s : scenarios) {
        SCOPED_TRACE(s.name);
        std::vector<DayLedger> ledgers;
        for (const auto& day : s.qualifyingDays) ledgers.push_back(good(day));
        const auto info = streak(ledgers, s.today);
        EXPECT_EQ(info.current, s.current);
        EXPECT_EQ(info.best, s.best);
    }
}

TEST(Streak, DaysThatDoNotQualifyBreakTheRun) {
    // March 5 has a ledger but falls one second short of the hour, so it splits the days into runs
    // of 1 and 2 rather than being skipped.
    const std::vector<DayLedger> ledgers{good({2025, 3, 4}), ledger({2025, 3, 5}, 3599, 3599), good({2025, 3, 6}),
                                         good({2025, 3, 7})};
    const auto info = streak(ledgers, {2025, 3, 7});
    EXPECT_EQ(info.current, 2);
    EXPECT_EQ(info.best, 2);
}

}  // namespace
}  // namespace ostrel
