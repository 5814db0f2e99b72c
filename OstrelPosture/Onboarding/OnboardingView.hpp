#pragma once
#include <QWidget>

namespace ostrel {

class OnboardingModel;

// The onboarding canvas over a model. (Placeholder: an empty canvas of the onboarding's size.)
class OnboardingView : public QWidget {
    Q_OBJECT
public:
    static constexpr int widthPx = 620;
    static constexpr int heightPx = 540;

    explicit OnboardingView(OnboardingModel& model, QWidget* parent = nullptr);

private:
    OnboardingModel& model_;
};

}  // namespace ostrel
