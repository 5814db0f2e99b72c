#pragma once
#include <vector>

#include "Domain/Calibration.hpp"
#include "Foundation/Result.hpp"

// The judge of a short stretch of model outputs: steady and clear enough to serve as a posture
// reference, and which angles it stands for. Serves the explicit calibration, the slouch capture
// and every automatic window alike.
namespace ostrel {

struct WindowMedians {
    double medianNf = 0;     // degrees
    double medianTorso = 0;  // degrees

    bool operator==(const WindowMedians&) const = default;
};

// The element at index count / 2 of the values sorted ascending: the middle value, or the upper
// of the two middle values. `values` must not be empty.
double upperMedian(std::vector<double> values);

// In this order, the first failing check decides: fewer than 2 samples -> unstable; a sample
// without presence -> outOfFrame; median confidence below Tuning::calibrationMinConfidenceMedian
// -> tooDark; a non-finite angle -> unstable (a NaN baseline could never be saved); a model window
// that restarted (framesInWindow falling) -> unstable; a mean jump of the neck-forward angle
// between consecutive samples above Tuning::calibrationMaxMeanJumpDeg -> unstable. Otherwise the
// upper medians of the neck-forward angles and of the torso pitches.
Result<WindowMedians, CalibrationFailure> validateCalibrationWindow(const std::vector<CalibrationSample>& samples);

}  // namespace ostrel
