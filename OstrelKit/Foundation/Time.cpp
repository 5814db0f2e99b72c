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

std::optional<Instant> instantIfHeld(std::chrono::sys_seconds at) {
    // Truncation toward zero keeps both ends inside the range.
    using std::chrono::duration_cast;
    using std::chrono::seconds;
    constexpr auto earliest = duration_cast<seconds>(Instant::min().time_since_epoch());
    constexpr auto latest = duration_cast<seconds>(Instant::max().time_since_epoch());
    const auto sinceEpoch = at.time_since_epoch();
    if (sinceEpoch < earliest || sinceEpoch > latest) return std::nullopt;
    return Instant(sinceEpoch);
}

}  // namespace ostrel
