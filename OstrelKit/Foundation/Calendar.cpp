/*
 * Converts between Instants and local civil dates and times. SystemCalendar uses the C library's
 * local time zone under a mutex and re-reads the zone at most once per wall-clock minute.
 * FixedOffsetCalendar shifts UTC by a constant offset. Both fall back to plain UTC arithmetic, and
 * the free functions convert CivilDate to and from std::chrono day counts.
 */
#include "Foundation/Calendar.hpp"

#include <ctime>

namespace ostrel {

using namespace std::chrono;

namespace {

LocalDateTime fromTm(const std::tm& tm) {
    return LocalDateTime{CivilDate{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday}, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

LocalDateTime utcParts(std::int64_t unixS) {
    auto secs = sys_seconds(seconds(unixS));
    // Flooring keeps times before the epoch on the right day. For example, -1 s becomes the
    // previous day at 23:59:59.
    auto days = floor<std::chrono::days>(secs);
    auto date = fromSysDays(days);
    auto inDay = (secs - days).count();
    return LocalDateTime{date, static_cast<int>(inDay / 3600), static_cast<int>(inDay / 60 % 60),
                         static_cast<int>(inDay % 60)};
}

}  // namespace

Instant Calendar::nextMidnight(Instant at) const {
    CivilDate date = local(at).date;
    // Tries the starts of the next three dates and returns the first one later than at, in case a
    // zone change puts a date's start at or before at. If none qualifies, the fourth date's start
    // is returned.
    for (int step = 1; step <= 3; ++step) {
        Instant start = startOfDay(addDays(date, step));
        if (start > at) return start;
    }
    return startOfDay(addDays(date, 4));
}

void SystemCalendar::refreshZone() const {
    auto minute = duration_cast<minutes>(system_clock::now().time_since_epoch()).count();
    // tzset runs only when the wall-clock minute changes, so a changed system zone is picked up
    // within about a minute. Both callers hold the mutex here.
    if (minute != lastTzsetMinute_) {
        ::tzset();
        lastTzsetMinute_ = minute;
    }
}

LocalDateTime SystemCalendar::local(Instant at) const {
    std::lock_guard lock(mutex_);
    refreshZone();
    std::time_t t = static_cast<std::time_t>(unixSecondsFloor(at));
    std::tm tm{};
    // If localtime_r fails, the result falls back to UTC fields.
    if (!::localtime_r(&t, &tm)) return utcParts(t);
    return fromTm(tm);
}

Instant SystemCalendar::startOfDay(CivilDate date) const {
    std::lock_guard lock(mutex_);
    refreshZone();
    std::tm tm{};
    tm.tm_year = date.year - 1900;
    tm.tm_mon = date.month - 1;
    tm.tm_mday = date.day;
    // A value of -1 lets mktime decide whether daylight saving applies at that midnight. A failed
    // mktime falls back to UTC midnight.
    tm.tm_isdst = -1;
    std::time_t t = ::mktime(&tm);
    if (t == static_cast<std::time_t>(-1)) return utcStartOfDay(date);
    return Instant(seconds(t));
}

const SystemCalendar& SystemCalendar::shared() {
    static const SystemCalendar calendar;
    return calendar;
}

// The offset is added here and subtracted in startOfDay. With an offset of 3600, UTC 23:30 reads
// as 00:30 on the next date.
LocalDateTime FixedOffsetCalendar::local(Instant at) const { return utcParts(unixSecondsFloor(at) + offsetS_); }

Instant FixedOffsetCalendar::startOfDay(CivilDate date) const {
    return utcStartOfDay(date) - seconds(offsetS_);
}

sys_days toSysDays(CivilDate date) {
    return sys_days(year{date.year} / month{static_cast<unsigned>(date.month)} / day{static_cast<unsigned>(date.day)});
}

CivilDate fromSysDays(sys_days days) {
    year_month_day ymd{days};
    return CivilDate{static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
                     static_cast<int>(static_cast<unsigned>(ymd.day()))};
}

CivilDate addDays(CivilDate date, int count) { return fromSysDays(toSysDays(date) + days(count)); }

Instant utcStartOfDay(CivilDate date) { return Instant(toSysDays(date)); }

std::optional<Instant> utcStartOfDayIfHeld(int y, int m, int d) {
    // The calendar types keep the year in 16 bits: years far outside an Instant's range are refused
    // before they could wrap into it.
    constexpr int firstHeldYear = 1677, lastHeldYear = 2262;
    // The year bounds are checked before building the date, and instantIfHeld can still refuse an
    // edge date.
    if (y < firstHeldYear || y > lastHeldYear || !isValidDate(y, m, d)) return std::nullopt;
    return instantIfHeld(sys_seconds(toSysDays(CivilDate{y, m, d})));
}

CivilDate utcDate(Instant at) { return fromSysDays(floor<days>(at)); }

bool isValidDate(int y, int m, int d) {
    // The range test runs before the unsigned casts, which would turn a negative month or day into
    // a huge value. ok() then rejects dates such as February 30.
    if (m < 1 || m > 12 || d < 1 || d > 31) return false;
    return year_month_day(year{y}, month{static_cast<unsigned>(m)}, day{static_cast<unsigned>(d)}).ok();
}

}  // namespace ostrel
