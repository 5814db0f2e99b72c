#include "Onboarding/OnboardingWindowController.hpp"

#include "App/PlaceholderWindow.hpp"
#include "Onboarding/OnboardingView.hpp"

namespace ostrel {

OnboardingWindowController::OnboardingWindowController(QObject* parent) : QObject(parent) {}

void OnboardingWindowController::show(OnboardingStep, PostureCoordinator&, Callbacks callbacks) {
    callbacks_ = std::move(callbacks);
    window_ = showPlaceholderWindow(QStringLiteral("Ostrel Posture"),
                                    QSize(OnboardingView::widthPx, OnboardingView::heightPx), false);
}

}  // namespace ostrel
