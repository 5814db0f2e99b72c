/*
 * Formats the onboarding figures in kilograms with the unit removed, and builds the lean line from
 * the reference object for the load.
 */
#include "Onboarding/OnboardingReadouts.hpp"

#include "Copy/Copy.hpp"
#include "Domain/LoadModel.hpp"

namespace ostrel::OnboardingReadouts {

namespace {

std::string bareKilograms(double kg) {
    std::string text = displayWeight(kg, WeightUnit::kg);
    constexpr std::string_view suffix = " kg";
    // Searches from the start again after each cut, so every " kg" in the text is removed, for
    // example "9.5 kg" becomes "9.5".
    for (auto at = text.find(suffix); at != std::string::npos; at = text.find(suffix)) text.erase(at, suffix.size());
    return text;
}

}  // namespace

std::string loadNumber(std::optional<double> kg) {
    return kg ? bareKilograms(*kg) : std::string("—");
}

std::optional<std::string> leanLine(std::optional<double> kg, std::optional<int> tiltDeg) {
    if (!kg || !tiltDeg) return std::nullopt;
    return Copy::ob6LeanLine(referenceObjectForKg(*kg), *tiltDeg);
}

std::string uprightLoad() {
    // The upright figure is the load given for zero tilt, formatted the same bare way.
    return bareKilograms(kgForTilt(0));
}

}  // namespace ostrel::OnboardingReadouts
