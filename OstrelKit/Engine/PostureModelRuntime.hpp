#pragma once
#include "Domain/ModelOutput.hpp"
#include "Engine/EngineUpdate.hpp"

namespace ostrel {

// A posture-model runtime the pipeline drives: the real model, or the simulated one. Called from
// the pipeline's executor only, one call at a time.
class PostureModelRuntime {
public:
    // Frames in the model's window when it is full.
    static constexpr int windowLength = ModelOutput::fullWindowFrames;

    virtual ~PostureModelRuntime() = default;

    // Version of this interface; every runtime reports 1. Nothing in the engine reads it.
    virtual int abiVersion() const = 0;
    // Empties the frame window (the pipeline calls it when frames stopped arriving for a while).
    virtual void reset() = 0;
    // Adds one frame to the window; returns how many frames the window now holds, 1...windowLength.
    virtual int push(const ModelInputFrame& frame) = 0;
    // Runs the model over the window: an output, `Warming` while fewer than windowLength frames are
    // held, or `Failed` with the runtime's error. Never throws.
    virtual InferenceStep infer() = 0;
};

}  // namespace ostrel
