#include "Domain/CalibrationWindow.hpp"

#include <algorithm>
#include <cmath>

#include "Domain/Tuning.hpp"

namespace ostrel {

double upperMedian(std::vector<double> values) {
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

Result<WindowMedians, CalibrationFailure> validateCalibrationWindow(const std::vector<CalibrationSample>& samples) {
    if (samples.size() < 2) return failure(CalibrationFailure::unstable);
    if (std::ranges::any_of(samples, [](const auto& s) { return !s.presence; }))
        return failure(CalibrationFailure::outOfFrame);

    std::vector<double> confidences, nfDegs, torsoDegs;
    for (const auto& s : samples) {
        // A confidence that is not a number counts as no confidence at all.
        confidences.push_back(std::isnan(s.confidence) ? 0.0 : s.confidence);
        nfDegs.push_back(s.nfDeg);
        torsoDegs.push_back(s.torsoPitchDeg);
    }
    if (upperMedian(confidences) < Tuning::calibrationMinConfidenceMedian) return failure(CalibrationFailure::tooDark);

    // A window too dark to use says so first. Past that, a non-finite angle makes the stretch
    // unusable: a NaN slips through the mean-jump test, the medians would be meaningless (a NaN
    // baseline cannot even be saved), and sorting values that hold NaN has no defined result.
    if (std::ranges::any_of(samples,
                            [](const auto& s) { return !std::isfinite(s.nfDeg) || !std::isfinite(s.torsoPitchDeg); }))
        return failure(CalibrationFailure::unstable);

    double jumpSumDeg = 0;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        // The model's window restarted inside the stretch.
        if (samples[i].framesInWindow < samples[i - 1].framesInWindow) return failure(CalibrationFailure::unstable);
        jumpSumDeg += std::fabs(samples[i].nfDeg - samples[i - 1].nfDeg);
    }
    if (jumpSumDeg / static_cast<double>(samples.size() - 1) > Tuning::calibrationMaxMeanJumpDeg)
        return failure(CalibrationFailure::unstable);

    return WindowMedians{upperMedian(std::move(nfDegs)), upperMedian(std::move(torsoDegs))};
}

}  // namespace ostrel
