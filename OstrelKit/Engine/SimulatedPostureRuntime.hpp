#pragma once
#include <array>
#include <optional>
#include <variant>

#include "Engine/PostureModelRuntime.hpp"

namespace ostrel {

// The scripted scenario the simulated runtime plays.
struct SimScenario {
    // A constant forward head tilt.
    struct Manual {
        double tiltDeg = 0;
        bool operator==(const Manual&) const = default;
    };
    // A small, slowly varying tilt, never heavy.
    struct LightMorning {
        bool operator==(const LightMorning&) const = default;
    };
    // The scripted load curve typicalAfternoonKg, with a 45-minute absence.
    struct TypicalAfternoon {
        bool operator==(const TypicalAfternoon&) const = default;
    };
    // A load around 22 kg, heavy all the time.
    struct MaxedOut {
        bool operator==(const MaxedOut&) const = default;
    };

    std::variant<Manual, LightMorning, TypicalAfternoon, MaxedOut> value;

    bool operator==(const SimScenario&) const = default;
};

// A posture model runtime without a model: it ignores the pixels of the frames it is given and
// produces plausible model outputs whose forward head tilt follows a scenario over the capture time
// elapsed since the scenario's first frame. The engine runs it when no model is given or the model
// fails to load, so load, zones, fatigue, ledger and nudges work without a camera or a model.
// Goes by the frames' capture times only, never by the clock.
class SimulatedPostureRuntime final : public PostureModelRuntime {
public:
    // Length of one entry of typicalAfternoonKg, seconds.
    static constexpr double afternoonStepS = 300;
    static constexpr std::size_t afternoonEntries = 86;

    // The afternoon's loads in kilograms, one per 300 s from the scenario start; nothing while the
    // person is away from the desk. The curve lasts 7 h 10 min and then starts again.
    static const std::array<std::optional<double>, afternoonEntries>& typicalAfternoonKg();

    int abiVersion() const override { return 1; }
    // Empties the window; the scenario clock runs on.
    void reset() override;
    // Counts the frame into the window (at most windowLength) and starts the scenario clock at the
    // first frame after construction or apply().
    int push(const ModelInputFrame& frame) override;
    // Warming until the window is full and a frame has started the scenario; otherwise the
    // scenario's output for the time elapsed from the scenario start to the last frame, stamped
    // with the last frame's capture time.
    InferenceStep infer() override;

    // Plays `scenario` from the next frame pushed on; the window is kept.
    void apply(SimScenario scenario);
    const SimScenario& scenario() const { return scenario_; }

private:
    std::optional<ModelOutput> makeOutput(double elapsedS, Instant at) const;

    SimScenario scenario_{SimScenario::TypicalAfternoon{}};
    int framesInWindow_ = 0;
    std::optional<Instant> scenarioStart_;
    std::optional<Instant> lastFrameAt_;
};

}  // namespace ostrel
