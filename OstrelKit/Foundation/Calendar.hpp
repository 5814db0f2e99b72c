#pragma once
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>

#include "Foundation/Time.hpp"

namespace ostrel {

// A date on the Gregorian calendar, without a zone.
struct CivilDate {
    int year = 1970;
    int month = 1;  // 1...12
    int day = 1;    // 1...31
    bool operator==(const CivilDate&) const = default;
    auto operator<=>(const CivilDate&) const = default;
};

// What the user's local calendar says about an instant.
struct LocalDateTime {
    CivilDate date;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int minuteOfDay() const { return hour * 60 + minute; }
    bool operator==(const LocalDateTime&) const = default;
};

// The user's current calendar and local time zone. Local days change at local midnight.
// Stepping days (streaks, retention) is a separate, zone-free path: see the civil-day helpers below.
class Calendar {
public:
    virtual ~Calendar() = default;
    virtual LocalDateTime local(Instant at) const = 0;
    // The instant at which the given local date begins (its first existing local minute).
    virtual Instant startOfDay(CivilDate date) const = 0;
    // The first local midnight strictly after `at`.
    Instant nextMidnight(Instant at) const;
};

// The C library's local time: honours TZ (IANA or POSIX form), else the system zone.
// The zone is re-read at most once a minute so a change while running is seen.
class SystemCalendar final : public Calendar {
public:
    LocalDateTime local(Instant at) const override;
    Instant startOfDay(CivilDate date) const override;
    static const SystemCalendar& shared();

private:
    void refreshZone() const;
    mutable std::mutex mutex_;
    mutable std::int64_t lastTzsetMinute_ = -1;
};

// A calendar whose zone is a fixed offset from UTC, for tests and for UTC itself.
class FixedOffsetCalendar final : public Calendar {
public:
    explicit FixedOffsetCalendar(int offsetSeconds = 0) : offsetS_(offsetSeconds) {}
    LocalDateTime local(Instant at) const override;
    Instant startOfDay(CivilDate date) const override;

private:
    int offsetS_;
};

// Zone-free day arithmetic on the Gregorian calendar in UTC.
// The length of such a day (UTC counts no leap seconds), for spans counted in days.
inline constexpr double secondsPerDay = 86'400;
std::chrono::sys_days toSysDays(CivilDate date);
CivilDate fromSysDays(std::chrono::sys_days days);
CivilDate addDays(CivilDate date, int days);
// 00:00:00 UTC of the date.
Instant utcStartOfDay(CivilDate date);
// 00:00:00 UTC of a date that comes from outside (a file name, stored text): nothing when the triple
// is no real date or its midnight lies outside what an Instant holds.
std::optional<Instant> utcStartOfDayIfHeld(int year, int month, int day);
// The UTC calendar date of an instant.
CivilDate utcDate(Instant at);
// Whether year-month-day names a real Gregorian date.
bool isValidDate(int year, int month, int day);

}  // namespace ostrel
