#pragma once
#include <optional>
#include <utility>

#include "Domain/PostureFrame.hpp"
#include "Foundation/Time.hpp"

// Four small reducers that steady the stream of posture frames between the model and the rest of
// the engine: confidence, smoothing of the neck angle, the recovery gate and the display hold.
namespace ostrel {

// Exponential smoothing whose weights follow the time between samples, not their number.
struct EMAState {
    std::optional<double> value{};       // absent before the first sample
    std::optional<Instant> updatedAt{};  // time of the last sample taken in

    bool operator==(const EMAState&) const = default;
};

struct RecoveryGateState {
    // Timestamp of the first known frame of the current run of known frames.
    std::optional<Instant> stableSince{};

    bool operator==(const RecoveryGateState&) const = default;
};

struct DisplayHoldState {
    std::optional<Instant> unknownSince{};    // first unknown frame of the current unknown spell
    std::optional<DerivedFrame> lastKnown{};  // most recent known frame

    bool operator==(const DisplayHoldState&) const = default;
};

// 0 when nobody is present; otherwise 1 - uncertainty within 0...1 (an uncertainty that is not a
// finite number counts as 1, so it gives 0).
// `framesInWindow` does not enter the result.
double fuseConfidence(double uncertainty, bool presence, int framesInWindow);

// Takes `sample` in at `at`: the old value keeps the weight 2^(-dt / halfLifeS) (dt below 0 counts
// as 0). A sample that is not finite is not taken in: the state comes back unchanged, so one bad
// output cannot poison the smoothing for the rest of the run.
EMAState nextEMA(const EMAState& state, double sample, Instant at, double halfLifeS);

// Holds known frames back as unknown (lowConfidence) until a frame of the run of known frames is
// timed at least Tuning::unknownRecoveryS after the run's first frame.
std::pair<RecoveryGateState, PostureFrame> stabilizeRecovery(const RecoveryGateState& state, const PostureFrame& frame);

// Keeps showing the last known frame for `holdS` seconds after the frames turn unknown.
std::pair<DisplayHoldState, PostureFrame> holdDisplay(const DisplayHoldState& state, const PostureFrame& raw,
                                                      double holdS);

}  // namespace ostrel
