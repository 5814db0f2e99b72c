#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "Domain/Settings.hpp"

namespace ostrel {

// The curve from forward head tilt (degrees past the user's upright baseline) to the equivalent load
// on the neck, read pairwise: 0 deg is 5.4 kg (an upright head) ... 60 deg is 27 kg.
struct LoadModel {
    static constexpr std::array<double, 5> angles{0, 15, 30, 45, 60};
    static constexpr std::array<double, 5> kgs{5.4, 12, 18, 22, 27};
    static constexpr double minKg = 5.4;
    static constexpr double maxKg = 27;
};

// Load zone of a frame; the boundaries are fixed (12 and 20 kg), not personal.
enum class Zone { good, watch, heavy };

// An everyday object of about the weight of a head load.
enum class ReferenceObject : int { bowlingBall = 0, watermelon = 1, waterCoolerJug = 2, sevenYearOld = 3 };

// The object with this integer value; nothing outside 0...3.
std::optional<ReferenceObject> referenceObjectFromRaw(int raw);

// Load for a tilt, between 5.4 and 27 kg; a negative tilt or NaN counts as upright.
double kgForTilt(double tiltDeg);
// Tilt for a load, between 0 and 60 deg; the load is limited to 5.4...27 (NaN counts as 5.4).
double tiltForKg(double kg);

// Below 12: good; 12 up to below 20: watch; 20 and above: heavy.
Zone zoneForKg(double kg);
// Below 8.5: bowling ball; below 16: watermelon; below 22: water-cooler jug; else a seven-year-old.
ReferenceObject referenceObjectForKg(double kg);
// Gauge percentage: (kg - 5.4) / 21.6 * 100, kept within 4...100.
double loadPct(double kg);
// Pounds, rounded half away from zero. A NaN load gives 0; huge loads are clamped to the int range.
std::int64_t lbFromKg(double kg);

// The one weight text: "12 lb"; "5.4 kg" below 10 kg (one decimal, dropped when whole), "13 kg" from
// 10 kg. Locale-independent. A non-finite load reads "— kg" / "— lb".
std::string displayWeight(double kg, WeightUnit unit);

}  // namespace ostrel
