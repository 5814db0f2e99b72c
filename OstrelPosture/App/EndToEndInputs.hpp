#pragma once
#include <memory>

#include "Engine/CaptureDevice.hpp"
#include "Engine/SimulatedPostureRuntime.hpp"
#include "Foundation/Clock.hpp"
#include "Foundation/Executor.hpp"

namespace ostrel {

// What the engine reads in an end-to-end run, where nothing comes from the machine: frames from a ticker at the
// capture rate on the engine's executor and clock, a sampler that always sees the user, and for the simulated
// runtime a user who sits upright.
struct EndToEndInputs {
    std::shared_ptr<CaptureDevice> camera;
    std::shared_ptr<PresenceSampling> presence;
    SimScenario scenario;
};

EndToEndInputs endToEndInputs(Executor& engine, const Clock& clock);

}  // namespace ostrel
