#pragma once

namespace ostrel {

// The onboarding pages, in order.
enum class OnboardingStep : int { privacy, cameraPermission, units, frameCheck, baseline, tryIt, nudgesOptIn, done };

}  // namespace ostrel
