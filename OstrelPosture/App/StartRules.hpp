#pragma once
#include <functional>

#include "Engine/Devices/CameraFrameSource.hpp"
#include "Onboarding/OnboardingStep.hpp"

namespace ostrel {

// Whether the launch starts monitoring at once: after a completed onboarding, or once the camera question has an
// answer (denied or restricted counts too: the engine then reports the missing permission itself). Otherwise the
// onboarding starts it when the user answers.
bool startsPipelineAtLaunch(bool onboardingCompleted, CameraAuthorization authorization);

// The page an unfinished onboarding opens on. End-to-end runs always begin at the start; otherwise a stored
// calibration skips to the nudge question, and a camera already usable skips the privacy and permission pages.
OnboardingStep onboardingEntryStep(bool endToEnd, bool profileStored, CameraAuthorization authorization);

// The camera answer as the launch sees it, without opening a device on the GUI thread: nothing is decided before
// the user consents; afterwards the permission's last device check says authorised or denied.
CameraAuthorization launchCameraAuthorization(bool consented, bool devicesAllow);

// Starts the pipeline exactly once per process, whichever comes first: the launch under the start rule, or the
// onboarding's permission answer (which may come more than once). GUI thread only.
class PipelineStartOnce {
public:
    // Until a start action is given there is no pipeline, and starting does nothing.
    void setStart(std::function<void()> start) { start_ = std::move(start); }

    // Starts when nothing started yet and there is a pipeline; true when this call started it.
    bool startOnce();
    bool started() const { return started_; }

private:
    std::function<void()> start_;
    bool started_ = false;
};

}  // namespace ostrel
