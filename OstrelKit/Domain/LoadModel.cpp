#include "Domain/LoadModel.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "Foundation/Numbers.hpp"

namespace ostrel {

namespace {

constexpr double kgPerLb = 2.20462;
// Text in place of a number for a load that is not a finite number.
constexpr std::string_view noNumber = "\u2014";

// A NaN load counts as the upright load, as it does on the curve.
double uprightIfNaN(double kg) {
    return std::isnan(kg) ? LoadModel::minKg : kg;
}

// Linear interpolation on segment n (1...4) of the curve, from one table to the other.
double interpolate(const std::array<double, 5>& from, const std::array<double, 5>& to, std::size_t n, double x) {
    return to[n - 1] + (x - from[n - 1]) * (to[n] - to[n - 1]) / (from[n] - from[n - 1]);
}

}  // namespace

std::optional<ReferenceObject> referenceObjectFromRaw(int raw) {
    if (raw < 0 || raw > 3) return std::nullopt;
    return static_cast<ReferenceObject>(raw);
}

double kgForTilt(double tiltDeg) {
    const double t = tiltDeg >= 0 ? tiltDeg : 0;  // negative and NaN: upright
    for (std::size_t n = 1; n < LoadModel::angles.size(); ++n)
        if (t <= LoadModel::angles[n]) return interpolate(LoadModel::angles, LoadModel::kgs, n, t);
    return LoadModel::maxKg;
}

double tiltForKg(double kg) {
    const double k = std::clamp(uprightIfNaN(kg), LoadModel::minKg, LoadModel::maxKg);
    for (std::size_t n = 1; n < LoadModel::kgs.size(); ++n)
        if (k <= LoadModel::kgs[n]) return interpolate(LoadModel::kgs, LoadModel::angles, n, k);
    return LoadModel::angles.back();
}

Zone zoneForKg(double kg) {
    kg = uprightIfNaN(kg);
    if (kg < 12) return Zone::good;
    if (kg < 20) return Zone::watch;
    return Zone::heavy;
}

ReferenceObject referenceObjectForKg(double kg) {
    kg = uprightIfNaN(kg);
    if (kg < 8.5) return ReferenceObject::bowlingBall;
    if (kg < 16) return ReferenceObject::watermelon;
    if (kg < 22) return ReferenceObject::waterCoolerJug;
    return ReferenceObject::sevenYearOld;
}

double loadPct(double kg) {
    const double pct = (uprightIfNaN(kg) - LoadModel::minKg) / (LoadModel::maxKg - LoadModel::minKg) * 100;
    return std::clamp(pct, 4.0, 100.0);
}

std::int64_t lbFromKg(double kg) {
    return clampedTrunc<std::int64_t>(std::round(kg * kgPerLb));
}

std::string displayWeight(double kg, WeightUnit unit) {
    if (!std::isfinite(kg)) return fmt::format("{} {}", noNumber, rawValue(unit));
    if (unit == WeightUnit::lb) return fmt::format("{} lb", lbFromKg(kg));
    // One decimal below 10 kg, whole kilograms from there; the rounded value decides the text.
    double r = kg < 10 ? std::round(kg * 10) / 10 : std::round(kg);
    if (r == 0) r = 0;  // no "-0" for a tiny negative load
    const bool whole = r == std::trunc(r);
    return fmt::format("{} kg", formatFixed(r, whole ? 0 : 1));
}

}  // namespace ostrel
