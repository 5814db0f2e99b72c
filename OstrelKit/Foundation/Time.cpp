#include "Foundation/Time.hpp"

#include <cmath>

#include "Foundation/Numbers.hpp"

namespace ostrel {

Instant addSeconds(Instant at, double seconds) {
    auto nanos = checkedTrunc<std::int64_t>(std::round(seconds * 1e9));
    if (!nanos) return at;
    return at + std::chrono::nanoseconds(*nanos);
}

Instant instantFromUnixSeconds(double seconds) { return addSeconds(Instant{}, seconds); }

std::int64_t unixSecondsFloor(Instant at) {
    return std::chrono::floor<std::chrono::seconds>(at).time_since_epoch().count();
}

}  // namespace ostrel
