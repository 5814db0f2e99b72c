#include "Onboarding/OnboardingModel.hpp"

namespace ostrel {

OnboardingModel::OnboardingModel(OnboardingStep entry, QObject* parent) : QObject(parent), step_(entry) {}

void OnboardingModel::setPermissionDenied(bool value) {
    permissionDenied_ = value;
    emit changed();
}

void OnboardingModel::setFixtureCameraMissing(bool value) {
    fixtureCameraMissing_ = value;
    emit changed();
}

void OnboardingModel::setFixtureKg(std::optional<double> value) {
    fixtureKg_ = value;
    emit changed();
}

void OnboardingModel::setFixtureTilt(std::optional<int> value) {
    fixtureTilt_ = value;
    emit changed();
}

}  // namespace ostrel
