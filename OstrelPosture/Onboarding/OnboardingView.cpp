#include "Onboarding/OnboardingView.hpp"

namespace ostrel {

OnboardingView::OnboardingView(OnboardingModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setFixedSize(widthPx, heightPx);
}

}  // namespace ostrel
