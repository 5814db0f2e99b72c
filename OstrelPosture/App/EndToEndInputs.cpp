/*
 * Builds the fixed inputs of an end-to-end run; each call makes a new frame ticker and presence
 * sampler, held by shared pointers.
 */
#include "App/EndToEndInputs.hpp"

#include "App/AlwaysPresentSampling.hpp"
#include "Domain/Tuning.hpp"
#include "Engine/SimulatedFrameTicker.hpp"

namespace ostrel {

EndToEndInputs endToEndInputs(Executor& engine, const Clock& clock) {
    return {.camera = std::make_shared<SimulatedFrameTicker>(Tuning::captureFps, engine, clock),
            .presence = std::make_shared<AlwaysPresentSampling>(),
            .scenario = SimScenario{SimScenario::Manual{0.0}}};
}

}  // namespace ostrel
