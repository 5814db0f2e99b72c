#pragma once
#include <optional>
#include <string_view>

namespace ostrel {

// The onboarding pages, in order; the raw values number them from 1.
enum class OnboardingStep : int {
    privacy = 1,
    cameraPermission,
    units,
    frameCheck,
    baseline,
    tryIt,
    nudgesOptIn,
    done
};

inline constexpr int rawValue(OnboardingStep step) {
    return static_cast<int>(step);
}

// The page numbered `raw`; nothing outside 1...8.
inline constexpr std::optional<OnboardingStep> onboardingStepFromRaw(int raw) {
    if (raw < rawValue(OnboardingStep::privacy) || raw > rawValue(OnboardingStep::done)) return std::nullopt;
    return static_cast<OnboardingStep>(raw);
}

// The step's case name, as diagnostics write it ("privacy", "cameraPermission", ...).
std::string_view caseName(OnboardingStep step);

// The page on screen and its moves: forward stops at `done`; back stops at `privacy` and never leaves `done`.
struct OnboardingFlow {
    OnboardingStep step = OnboardingStep::privacy;

    void advance() {
        if (auto next = onboardingStepFromRaw(rawValue(step) + 1)) step = *next;
    }
    void back() {
        if (step == OnboardingStep::done) return;
        if (auto previous = onboardingStepFromRaw(rawValue(step) - 1)) step = *previous;
    }

    bool operator==(const OnboardingFlow&) const = default;
};

}  // namespace ostrel
