#pragma once
#include <optional>
#include <string>

#include "Analytics/ErrorValues.hpp"
#include "Domain/ModelOutput.hpp"
#include "Domain/Presence.hpp"
#include "Engine/FrameQueue.hpp"
#include "Foundation/Result.hpp"

namespace ostrel {

// A frame source the pipeline drives: the camera, or the simulated ticker. The pipeline calls
// start and stop from its executor and drains frames() there; the source fills frames() from its
// own thread or timer jobs. The one queue serves every start and stop and is never closed.
class CaptureDevice {
public:
    virtual ~CaptureDevice() = default;

    // Begins delivering frames into frames(). `cameraID` selects a camera by its unique identifier;
    // absent means the default camera. Harmless while already running. Start failures are only
    // CameraError values.
    virtual Result<Unit, CameraError> start(const std::optional<std::string>& cameraID) = 0;
    // Stops delivering frames; harmless while stopped. Frames already queued stay in frames().
    virtual void stop() = 0;
    // The one queue of frames of this source, for the life of the source.
    virtual FrameQueue& frames() = 0;
};

// Turns an occasional frame into a presence sample. Called from the pipeline's executor only, so an
// implementation's rate-limit state needs no lock.
class PresenceSampling {
public:
    virtual ~PresenceSampling() = default;

    // Whether a person is there. Nothing means that no sample was taken this time (the sampler's own
    // rate limit or a detector failure), not that nobody is there: the pipeline then keeps its
    // presence state unchanged.
    virtual std::optional<PresenceSample> sample(const ModelInputFrame& frame) = 0;
};

}  // namespace ostrel
