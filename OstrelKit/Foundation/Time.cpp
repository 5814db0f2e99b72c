/*
 * Converts between Instant and double seconds, guarding each step against nanosecond overflow.
 */
#include "Foundation/Time.hpp"

#include <cmath>

#include "Foundation/Numbers.hpp"

namespace ostrel {

double secondsBetween(Instant from, Instant to) {
    using Nanos = Instant::duration;
    Nanos::rep nanos = 0;
    // The builtin reports overflow instead of wrapping, so the difference saturates at the ends of
    // the Instant range.
    if (__builtin_sub_overflow(to.time_since_epoch().count(), from.time_since_epoch().count(), &nanos)) {
        // Only instants on opposite sides of 1970 overflow, so `to`'s side gives the sign.
        nanos = to > from ? Nanos::max().count() : Nanos::min().count();
    }
    return std::chrono::duration<double>(Nanos(nanos)).count();
}

Instant addSeconds(Instant at, double seconds) {
    // For example, 1.5 seconds becomes 1500000000 nanoseconds. When checkedTrunc gives nothing,
    // `at` is returned unchanged.
    auto nanos = checkedTrunc<std::int64_t>(std::round(seconds * 1e9));
    if (!nanos) return at;
    return at + std::chrono::nanoseconds(*nanos);
}

Instant instantFromUnixSeconds(double seconds) { return addSeconds(Instant{}, seconds); }

// This floors rather than truncates: half a second before 1970 gives -1, not 0.
std::int64_t unixSecondsFloor(Instant at) {
    return std::chrono::floor<std::chrono::seconds>(at).time_since_epoch().count();
}

}  // namespace ostrel
