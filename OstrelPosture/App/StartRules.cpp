/*
 * Pure launch decisions (whether monitoring starts, which onboarding page opens, the camera answer
 * before any device is opened) and a guard that runs the pipeline's start action at most once.
 */
#include "App/StartRules.hpp"

namespace ostrel {

bool startsPipelineAtLaunch(bool onboardingCompleted, CameraAuthorization authorization) {
    // Example: an unfinished onboarding with notDetermined gives false; with denied it gives true.
    return onboardingCompleted || authorization != CameraAuthorization::notDetermined;
}

OnboardingStep onboardingEntryStep(bool endToEnd, bool profileStored, CameraAuthorization authorization) {
    if (endToEnd) return OnboardingStep::privacy;
    if (profileStored) return OnboardingStep::nudgesOptIn;
    if (authorization == CameraAuthorization::authorized) return OnboardingStep::units;
    return OnboardingStep::privacy;
}

CameraAuthorization launchCameraAuthorization(bool consented, bool devicesAllow) {
    if (!consented) return CameraAuthorization::notDetermined;
    return devicesAllow ? CameraAuthorization::authorized : CameraAuthorization::denied;
}

bool PipelineStartOnce::startOnce() {
    // With no start action set, this returns false and leaves started_ unset, so a call after
    // setStart can still start.
    if (started_ || !start_) return false;
    started_ = true;
    start_();
    return true;
}

}  // namespace ostrel
