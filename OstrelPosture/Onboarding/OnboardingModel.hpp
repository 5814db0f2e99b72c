#pragma once
#include <QObject>
#include <optional>

#include "Onboarding/OnboardingStep.hpp"

namespace ostrel {

// The onboarding's observable model at a given step, without callbacks and without a coordinator. The fixture
// members choose the refused-camera page, the no-camera frame check and a fixed load and tilt.
// (Placeholder: holds the values; the flow comes with the onboarding.)
class OnboardingModel : public QObject {
    Q_OBJECT
public:
    explicit OnboardingModel(OnboardingStep entry, QObject* parent = nullptr);

    OnboardingStep step() const { return step_; }

    bool permissionDenied() const { return permissionDenied_; }
    void setPermissionDenied(bool value);
    bool fixtureCameraMissing() const { return fixtureCameraMissing_; }
    void setFixtureCameraMissing(bool value);
    std::optional<double> fixtureKg() const { return fixtureKg_; }
    void setFixtureKg(std::optional<double> value);
    std::optional<int> fixtureTilt() const { return fixtureTilt_; }
    void setFixtureTilt(std::optional<int> value);

signals:
    void changed();

private:
    OnboardingStep step_;
    bool permissionDenied_ = false;
    bool fixtureCameraMissing_ = false;
    std::optional<double> fixtureKg_;
    std::optional<int> fixtureTilt_;
};

}  // namespace ostrel
