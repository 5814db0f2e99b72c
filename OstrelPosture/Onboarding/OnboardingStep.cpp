/*
 * Maps each onboarding step to its case name through its raw value.
 */
#include "Onboarding/OnboardingStep.hpp"

#include <array>

namespace ostrel {

std::string_view caseName(OnboardingStep step) {
    static constexpr std::array<std::string_view, 8> names{
        "privacy", "cameraPermission", "units", "frameCheck", "baseline", "tryIt", "nudgesOptIn", "done"};
    // Raw value 1 reads names[0], which is "privacy"; at() throws for any raw value outside 1 to
    // 8.
    return names.at(static_cast<std::size_t>(rawValue(step) - 1));
}

}  // namespace ostrel
