/*
 * Checks how Instant spans and conversions behave at the edges of the nanosecond clock.
 * secondsBetween is expected to clamp a span too long for the clock to plus or minus longestSpanS,
 * and instantIfHeld to return nothing for a time the clock cannot hold.
 */
#include "Foundation/Time.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>

namespace ostrel {
namespace {

using std::chrono::nanoseconds;

// The longest span a signed 64-bit count of nanoseconds can hold, in seconds: about 9.22e9 s, or
// roughly 292 years.
constexpr double longestSpanS = std::numeric_limits<std::int64_t>::max() / 1e9;

TEST(TimeTest, SecondsBetweenSaturatesAtTheClocksEnds) {
    const Instant earliest = Instant::min();
    const Instant latest = Instant::max();
    // Dereferenced unchecked because both days lie inside the clock, although the gap between
    // them, over 300 years, does not fit.
    const Instant y1700 = *instantIfHeld(std::chrono::sys_days(std::chrono::year(1700) / 1 / 1));
    const Instant y2026 = *instantIfHeld(std::chrono::sys_days(std::chrono::year(2026) / 12 / 13));
    struct Case {
        const char* name;
        Instant from, to;
        double expectedS;
    };
    const Case cases[] = {
        {"ordinary span", Instant(nanoseconds(1'500'000'000)), Instant(nanoseconds(4'000'000'000)), 2.5},
        {"backwards", Instant(nanoseconds(4'000'000'000)), Instant(nanoseconds(1'500'000'000)), -2.5},
        {"1700 to now overflows forwards", y1700, y2026, longestSpanS},
        {"now back to 1700 overflows backwards", y2026, y1700, -longestSpanS},
        {"whole range forwards", earliest, latest, longestSpanS},
        {"whole range backwards", latest, earliest, -longestSpanS},
        {"same end", latest, latest, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(secondsBetween(c.from, c.to), c.expectedS);
    }
}

TEST(TimeTest, MillisecondsOutsideTheClockAreNotHeld) {
    using Ms = std::chrono::sys_time<std::chrono::milliseconds>;
    const auto y9999 = std::chrono::sys_days(std::chrono::year(9999) / 1 / 1);
    // This day fits as milliseconds but would overflow once counted in nanoseconds, so nothing is
    // returned; an in-range value is scaled by 1,000,000.
    EXPECT_EQ(instantIfHeld(Ms(y9999)), std::nullopt);
    EXPECT_EQ(instantIfHeld(Ms(std::chrono::milliseconds(1'772'442'000'123))),
              Instant(nanoseconds(1'772'442'000'123'000'000)));
}

}  // namespace
}  // namespace ostrel
