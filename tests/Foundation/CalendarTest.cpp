/*
 * Tests the calendars that turn an Instant into a local date and time and find the Instants of
 * local midnights, both for a fixed UTC offset and for the process's TZ zone. It also tests
 * zone-free day arithmetic on civil dates. ScopedZone sets TZ and calls tzset for one block, so
 * SystemCalendar's shared instance reads that block's zone.
 */
#include "Foundation/Calendar.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "Foundation/OstrelJSON.hpp"

namespace ostrel {
namespace {

// Parses ISO 8601 text with the JSON layer's date parser into an Instant.
Instant at(const char* iso) { return *OstrelJSON::parseDate(iso); }

// Sets TZ for the life of the object and restores the previous value afterwards.
class ScopedZone {
public:
    explicit ScopedZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) previous_ = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ScopedZone() {
        // previous_ stays empty when TZ was unset, so TZ is unset again rather than set to an
        // empty value.
        if (previous_) {
            ::setenv("TZ", previous_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }

private:
    std::optional<std::string> previous_;
};

TEST(CalendarTest, FixedOffsetCalendarPlacesDaysAndMidnights) {
    FixedOffsetCalendar plusTwo(2 * 3600);
    // 22:30:15 UTC plus two hours is 00:30:15 on the next day, hence minute 30 of 2 March.
    auto local = plusTwo.local(at("2026-03-01T22:30:15Z"));
    EXPECT_EQ(local.date, (CivilDate{2026, 3, 2}));
    EXPECT_EQ(local.minuteOfDay(), 30);
    EXPECT_EQ(local.second, 15);
    EXPECT_EQ(plusTwo.startOfDay({2026, 3, 2}), at("2026-03-01T22:00:00Z"));
    // Exactly at a midnight, the next midnight is a day later; one second before, it is that
    // midnight itself.
    EXPECT_EQ(plusTwo.nextMidnight(at("2026-03-01T22:00:00Z")), at("2026-03-02T22:00:00Z"));
    EXPECT_EQ(plusTwo.nextMidnight(at("2026-03-01T21:59:59Z")), at("2026-03-01T22:00:00Z"));
}

TEST(CalendarTest, SystemCalendarHonoursIanaAndPosixZonesAcrossDaylightSaving) {
    const SystemCalendar& calendar = SystemCalendar::shared();
    {
        ScopedZone zone("America/New_York");
        // 2026-03-08 is 23 hours long in New York.
        EXPECT_EQ(calendar.startOfDay({2026, 3, 8}), at("2026-03-08T05:00:00Z"));
        // Midnight of 8 March is 05:00 UTC under the -5 offset and the next one is 04:00 UTC under
        // -4, which makes the day 23 hours long.
        EXPECT_EQ(calendar.nextMidnight(at("2026-03-08T12:00:00Z")), at("2026-03-09T04:00:00Z"));
        EXPECT_EQ(calendar.local(at("2026-03-09T03:59:59Z")).date, (CivilDate{2026, 3, 8}));
    }
    {
        // A POSIX zone string counts its offset west of UTC, so -14 is fourteen hours ahead: 10:00
        // UTC on 31 December is midnight of 1 January 2027.
        ScopedZone zone("<+14>-14");
        auto local = calendar.local(at("2026-12-31T10:00:00Z"));
        EXPECT_EQ(local.date, (CivilDate{2027, 1, 1}));
        EXPECT_EQ(local.hour, 0);
    }
}

TEST(CalendarTest, ZoneFreeDayStepsFollowTheGregorianCalendar) {
    struct Case {
        CivilDate from;
        int days;
        CivilDate to;
    } cases[] = {
        {{2024, 2, 28}, 1, {2024, 2, 29}}, {{2024, 2, 29}, 1, {2024, 3, 1}}, {{2025, 2, 28}, 1, {2025, 3, 1}},
        {{2026, 12, 31}, 1, {2027, 1, 1}}, {{2027, 1, 1}, -1, {2026, 12, 31}}, {{2100, 3, 1}, -1, {2100, 2, 28}},
    };
    // 2100 is divisible by 100 but not by 400, so it has no 29 February and stepping back from 1
    // March lands on the 28th.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.days);
        EXPECT_EQ(addDays(c.from, c.days), c.to);
    }
    EXPECT_TRUE(isValidDate(2024, 2, 29));
    EXPECT_FALSE(isValidDate(2025, 2, 29));
    EXPECT_FALSE(isValidDate(2025, 13, 1));
    // utcDate ignores the zone: the last second of 1 March in UTC stays on 1 March.
    EXPECT_EQ(utcDate(at("2026-03-01T23:59:59Z")), (CivilDate{2026, 3, 1}));
}

}  // namespace
}  // namespace ostrel
