#pragma once
#include <optional>
#include <variant>

#include "Analytics/ErrorValues.hpp"
#include "Domain/Calibration.hpp"
#include "Domain/DayLedger.hpp"
#include "Domain/ModelOutput.hpp"
#include "Domain/Nudge.hpp"
#include "Domain/PostureFrame.hpp"
#include "Domain/RunConditions.hpp"
#include "Foundation/LatestValue.hpp"
#include "Foundation/Time.hpp"

namespace ostrel {

// The one value the pipeline publishes after every step that changes what the user sees (a frame
// with an inference, an applied run event, a nudge answer, a reset). It is a complete picture, not a
// difference: a reader that keeps only the newest one never needs an older one. A plain value, safe
// to hand between threads by copy; nothing in it needs a device library.
struct EngineUpdate {
    RunState runState;
    // The posture result of this frame step, absent when the model gave no output; for other updates
    // the frame last published by a frame step; absent after a reset of all data.
    std::optional<PostureFrame> frame;
    FatigueState fatigue;
    // A nudge to show (l2 or l3) decided in this frame step; absent in every other update. A one-time
    // signal: see EngineUpdateCarry.
    std::optional<NudgeDecision> nudge;
    DayLedger todayLedger;  // as held in memory, with its revision
    NudgeLedger nudgeLedger;
    std::optional<Instant> nextBurstAt;            // start of the next burst while the low-power cycle is in its gap
    std::optional<BaselineSource> baselineSource;  // absent while the engine has no profile
    // Present only while the engine has no profile and the camera runs at full capture.
    std::optional<AutoBaselineProgress> autoProgress;
    // Kilograms by which the load dropped after a nudge, in exactly one update. A one-time signal.
    std::optional<double> unloadedKg;
    // The frame the interface shows: the display-stabilised frame for a frame step with a model
    // output, otherwise the same value as `frame`.
    std::optional<PostureFrame> heldFrame;

    // `heldFrame` when present, otherwise `frame`. Code that shows a number reads this; code that
    // needs the step's raw result reads `frame`.
    const std::optional<PostureFrame>& displayFrame() const { return heldFrame ? heldFrame : frame; }

    bool operator==(const EngineUpdate&) const = default;
};

// Carries the one-time signals of an update that nobody read into the newer update that replaces
// it, so that a reader keeping only the newest update never misses a nudge or an unload flash. A
// signal the newer update already holds wins.
struct EngineUpdateCarry {
    void operator()(const EngineUpdate& unread, EngineUpdate& newer) const;
};

// The stream of updates that keeps only the newest one (written by the pipeline, read by the
// application's coordinator).
using EngineUpdateSlot = LatestValue<EngineUpdate, EngineUpdateCarry>;

// The result of one model step of a posture model runtime.
struct InferenceStep {
    // The window held its full 16 frames, the model ran and its output decoded.
    struct Output {
        ModelOutput output;
        bool operator==(const Output&) const = default;
    };
    // No output can be made yet, chiefly because the window holds fewer than 16 frames.
    struct Warming {
        int framesInWindow = 0;
        bool operator==(const Warming&) const = default;
    };
    // The model run or the decoding of its output failed; the error carries the runtime's code.
    struct Failed {
        OstError error;
        bool operator==(const Failed&) const = default;
    };

    std::variant<Output, Warming, Failed> value;

    template <typename Case>
    bool is() const {
        return std::holds_alternative<Case>(value);
    }
    // The model output, or nothing for a warming or failed step.
    const ModelOutput* output() const {
        const auto* out = std::get_if<Output>(&value);
        return out ? &out->output : nullptr;
    }

    bool operator==(const InferenceStep&) const = default;
};

}  // namespace ostrel
