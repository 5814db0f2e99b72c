#pragma once
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace ostrel {

// The one way a double becomes an integer: truncated toward zero, and nothing when the value
// is NaN, infinite or outside the target type.
template <typename Int = std::int64_t>
std::optional<Int> checkedTrunc(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    double t = std::trunc(value);
    // Compare against the exact power-of-two bounds; the largest Int may not be representable.
    constexpr double lo = static_cast<double>(std::numeric_limits<Int>::min());
    constexpr double hiExclusive = static_cast<double>(std::numeric_limits<Int>::max()) + 1.0;
    if (t < lo || t >= hiExclusive) return std::nullopt;
    return static_cast<Int>(t);
}

// Like checkedTrunc, but NaN gives `fallback` and out-of-range values are clamped to the type's range.
template <typename Int = std::int64_t>
Int clampedTrunc(double value, Int fallback = 0) {
    if (std::isnan(value)) return fallback;
    if (auto v = checkedTrunc<Int>(value)) return *v;
    return value < 0 ? std::numeric_limits<Int>::min() : std::numeric_limits<Int>::max();
}

// Rounds half away from zero (std::round) and converts through checkedTrunc.
template <typename Int = std::int64_t>
std::optional<Int> checkedRound(double value) {
    return checkedTrunc<Int>(std::round(value));
}

// Locale-independent text for a double with a fixed number of decimals ("7.3").
std::string formatFixed(double value, int decimals);

// Shortest text that reads back to the same double; whole values carry no ".0" ("14", "0.1").
std::string formatShortest(double value);

// The shortest text that reads back to the same double, always with a point and a digit after it for finite values
// ("14.0", "0.25", "15.333333333333334").
std::string formatShortestDecimal(double value);

}  // namespace ostrel
