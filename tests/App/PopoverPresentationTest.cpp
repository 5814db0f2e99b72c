/*
 * Tests PopoverPresentation's two text builders: the day's stats line from a DayLedger, and the
 * pause line from a PauseEnd. The pause line is formatted through a calendar for the time zone and
 * a QLocale for the clock style. One test fixes the offset with FixedOffsetCalendar, and the other
 * reads the zone from the environment through SystemCalendar.
 */
#include "Popover/PopoverPresentation.hpp"

#include <gtest/gtest.h>

#include "ScopedOverrides.hpp"

namespace ostrel {
namespace {

TEST(PopoverPresentationTest, StatsLineShowsHoursFromAnHourOnAndNeverSeconds) {
    struct Case {
        int healthyS;
        int nudges;
        int unloads;
        std::string line;
    };
    // Minutes are truncated, not rounded: 59 s gives 0 m and 3599 s gives 59 m. From 3600 s hours
    // appear, and 7325 s is 2 h 2 m with its 5 seconds dropped.
    const Case cases[] = {
        {0, 0, 0, "Healthy 0 m · nudges 0 · unloads 0"},
        {59, 0, 0, "Healthy 0 m · nudges 0 · unloads 0"},
        {3599, 1, 0, "Healthy 59 m · nudges 1 · unloads 0"},
        {3600, 0, 0, "Healthy 1 h 0 m · nudges 0 · unloads 0"},
        {7325, 5, 2, "Healthy 2 h 2 m · nudges 5 · unloads 2"},
        {11520, 12345, 2, "Healthy 3 h 12 m · nudges 12345 · unloads 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.healthyS);
        DayLedger ledger;
        ledger.healthySeconds = c.healthyS;
        ledger.nudgesShown = c.nudges;
        ledger.unloads = c.unloads;
        EXPECT_EQ(PopoverPresentation::statsLine(ledger), c.line);
    }
}

TEST(PopoverPresentationTest, PauseLineGivesTheLocalTimeOnATwelveHourClock) {
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const FixedOffsetCalendar plusTwo(2 * 3600);
    // 2023-11-14 13:05 UTC is 15:05 at +02:00.
    const Instant afternoon = instantFromUnixSeconds(1'699'967'100);
    struct Case {
        double shiftS;
        std::string text;
    };
    // Shifts are counted from 15:05 local. Minus 6 h 5 m lands on 09:00. Minus 15 h 5 m lands on
    // midnight, shown as 12:00 AM, and minus 3 h 5 m lands on noon, shown as 12:00 PM.
    const Case cases[] = {
        {0, "Paused until 3:05 PM"},
        {-6 * 3600 - 300, "Paused until 9:00 AM"},
        {-15 * 3600 - 300, "Paused until 12:00 AM"},
        {-3 * 3600 - 300, "Paused until 12:00 PM"},
        {9 * 3600, "Paused until 12:05 AM"},  // the next day: the time alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(PopoverPresentation::pausedUntilText(PauseEnd{PauseEnd::At{addSeconds(afternoon, c.shiftS)}}, plusTwo,
                                                       english),
                  c.text);
    }
    EXPECT_EQ(PopoverPresentation::pausedUntilText(PauseEnd{PauseEnd::UntilTomorrow{}}, plusTwo, english),
              "Paused until tomorrow");
}

TEST(PopoverPresentationTest, PauseLineFollowsTheZoneOfTheEnvironment) {
    // SystemCalendar takes its zone from the environment, so the two instants below pick up
    // daylight and standard time with no offset given.
    test::ScopedTimeZone newYork("America/New_York");
    const SystemCalendar calendar;
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // 2024-07-01 19:30 UTC is 15:30 daylight time; 2024-01-15 19:30 UTC is 14:30 standard time.
    EXPECT_EQ(PopoverPresentation::pausedUntilText(PauseEnd{PauseEnd::At{instantFromUnixSeconds(1'719'862'200)}},
                                                   calendar, english),
              "Paused until 3:30 PM");
    EXPECT_EQ(PopoverPresentation::pausedUntilText(PauseEnd{PauseEnd::At{instantFromUnixSeconds(1'705'347'000)}},
                                                   calendar, english),
              "Paused until 2:30 PM");
}

}  // namespace
}  // namespace ostrel
