#pragma once
#include <chrono>
#include <cstdint>
#include <optional>

namespace ostrel {

// An absolute point in time; spans used in formulas are plain double seconds.
using Instant = std::chrono::sys_time<std::chrono::nanoseconds>;

// Seconds from `from` to `to` (negative when `to` is earlier).
inline double secondsBetween(Instant from, Instant to) {
    return std::chrono::duration<double>(to - from).count();
}

// `at` moved by a span in seconds; a non-finite span leaves it unchanged.
Instant addSeconds(Instant at, double seconds);

// Seconds since 1970-01-01T00:00:00Z and back.
inline double unixSeconds(Instant at) {
    return std::chrono::duration<double>(at.time_since_epoch()).count();
}
Instant instantFromUnixSeconds(double seconds);

// Whole seconds since 1970, rounded toward the earlier second.
std::int64_t unixSecondsFloor(Instant at);

// The whole second as an Instant when 64-bit nanoseconds can hold it (about 1677-09-21 to
// 2262-04-11); nothing otherwise. Every date that comes from outside (stored text, file names)
// passes here before it becomes an Instant, so none can overflow.
std::optional<Instant> instantIfHeld(std::chrono::sys_seconds at);

}  // namespace ostrel
