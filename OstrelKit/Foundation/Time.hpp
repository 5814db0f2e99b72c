#pragma once
#include <chrono>
#include <cstdint>
#include <optional>

namespace ostrel {

// An absolute point in time; spans used in formulas are plain double seconds.
using Instant = std::chrono::sys_time<std::chrono::nanoseconds>;

// Seconds from `from` to `to` (negative when `to` is earlier). Two instants near the ends of the
// clock's range lie further apart than 64-bit nanoseconds can count; their difference saturates at
// the longest span an Instant can hold (about 292 years) instead of overflowing. Every age check
// goes through here.
double secondsBetween(Instant from, Instant to);

// `at` moved by a span in seconds; a non-finite span leaves it unchanged.
Instant addSeconds(Instant at, double seconds);

// Seconds since 1970-01-01T00:00:00Z and back.
inline double unixSeconds(Instant at) {
    return std::chrono::duration<double>(at.time_since_epoch()).count();
}
Instant instantFromUnixSeconds(double seconds);

// Whole seconds since 1970, rounded toward the earlier second.
std::int64_t unixSecondsFloor(Instant at);

// The moment (a whole second, day or millisecond since 1970) as an Instant when 64-bit nanoseconds
// can hold it (about 1677-09-21 to 2262-04-11); nothing otherwise. Every date that comes from
// outside (stored text, file names, settings) passes here before it becomes an Instant, so none can
// overflow.
template <typename Duration>
std::optional<Instant> instantIfHeld(std::chrono::sys_time<Duration> at) {
    // Truncation toward zero keeps both ends inside the range.
    using std::chrono::duration_cast;
    constexpr auto earliest = duration_cast<Duration>(Instant::min().time_since_epoch());
    constexpr auto latest = duration_cast<Duration>(Instant::max().time_since_epoch());
    const auto sinceEpoch = at.time_since_epoch();
    if (sinceEpoch < earliest || sinceEpoch > latest) return std::nullopt;
    return Instant(sinceEpoch);
}

}  // namespace ostrel
