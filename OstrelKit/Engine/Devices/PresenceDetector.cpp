#include "Engine/Devices/PresenceDetector.hpp"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "Domain/Tuning.hpp"
#include "Engine/Devices/OpenCVError.hpp"
#include "Engine/Devices/OpenCVThreads.hpp"
#include "Foundation/Diagnose.hpp"

namespace ostrel {

namespace {

bool loadCascade(cv::CascadeClassifier& cascade, const std::filesystem::path& file) {
    try {
        return cascade.load(file.string());
    } catch (const cv::Exception&) {
        return false;
    }
}

PresenceSample brightnessGuard(Instant at) {
    return {false, PresenceDetectorKind::brightnessGuard, 0, at};
}

}  // namespace

PresenceDetector::PresenceDetector(const std::filesystem::path& cascadeFolder, Parameters parameters)
    : parameters_(parameters), cascadeFolder_(cascadeFolder) {
    runOpenCVOnCallingThread();
    loadCascade(face_, cascadeFolder / faceCascadeName);
    loadCascade(body_, cascadeFolder / bodyCascadeName);
}

PresenceDetector::PresenceDetector(const std::filesystem::path& cascadeFolder)
    : PresenceDetector(cascadeFolder, Parameters{}) {}

PresenceDetector::LuminanceStats PresenceDetector::luminanceStats(std::span<const std::uint8_t> rgb, int strideStep) {
    if (rgb.size() < 3 || strideStep < 1) return {};
    const std::size_t step = std::size_t(strideStep) * 3;
    double sum = 0, squares = 0, peak = 0;
    std::size_t count = 0;
    for (std::size_t i = 0; i + 2 < rgb.size(); i += step) {
        double brightness = (double(rgb[i]) + double(rgb[i + 1]) + double(rgb[i + 2])) / 3.0;
        sum += brightness;
        squares += brightness * brightness;
        peak = std::max(peak, brightness);
        ++count;
    }
    double mean = sum / double(count);
    double variance = std::max(0.0, squares / double(count) - mean * mean);
    return {mean, std::sqrt(variance), peak};
}

double PresenceDetector::confidenceFromLevelWeight(double weight) {
    return 1.0 / (1.0 + std::exp(-weight));
}

double PresenceDetector::bestConfidence(cv::CascadeClassifier& cascade, const cv::Mat& gray, cv::Size minSize,
                                        cv::Size maxSize) const {
    std::vector<cv::Rect> found;
    std::vector<int> levels;
    std::vector<double> weights;
    cascade.detectMultiScale(gray, found, levels, weights, parameters_.scaleFactor, parameters_.minNeighbors, 0,
                             minSize, maxSize, true);
    double best = 0;
    for (double weight : weights) best = std::max(best, confidenceFromLevelWeight(weight));
    return best;
}

std::optional<PresenceSample> PresenceDetector::sample(const ModelInputFrame& frame) {
    const Instant at = frame.capturedAt;
    if (lastSampleAt_) {
        double sinceS = secondsBetween(*lastSampleAt_, at);
        // Within 2 s, or a little before the last sample (jitter): no sample. Far before it, the wall
        // clock was set back: sample, and restart the gate from here.
        if (sinceS < sampleIntervalS && sinceS >= -sampleIntervalS) return std::nullopt;
    }
    lastSampleAt_ = at;

    const FrameBuffer& image = frame.rgb;
    LuminanceStats stats = luminanceStats(image.rgb, 16);
    if (stats.mean <= Tuning::brightnessGuardMeanMax && stats.std < Tuning::brightnessGuardStdMax &&
        stats.peak < Tuning::brightnessGuardPeakMax) {
        return brightnessGuard(at);
    }
    if (image.width <= 0 || image.height <= 0 || image.rgb.size() != std::size_t(image.width) * image.height * 3) {
        return brightnessGuard(at);
    }
    // Without a detector there is no answer; "nobody there" would stop the measuring.
    if (face_.empty() || body_.empty()) {
        diagnoseOnce("OSTREL_PRESENCE cascade", "OSTREL_PRESENCE",
                     "cascades missing in " + cascadeFolder_.string() + ", presence is not sampled");
        return std::nullopt;
    }
    try {
        const cv::Mat rgb(image.height, image.width, CV_8UC3, const_cast<std::uint8_t*>(image.rgb.data()));
        cv::Mat gray, half;
        cv::cvtColor(rgb, gray, cv::COLOR_RGB2GRAY);
        cv::resize(gray, half, cv::Size(std::max(1, gray.cols / 2), std::max(1, gray.rows / 2)), 0, 0, cv::INTER_AREA);
        double face = bestConfidence(face_, half, cv::Size(parameters_.faceMinSizePx, parameters_.faceMinSizePx),
                                     cv::Size(parameters_.faceMaxSizePx, parameters_.faceMaxSizePx));
        if (face >= Tuning::presenceMinConfidence) return PresenceSample{true, PresenceDetectorKind::face, face, at};
        double body =
            bestConfidence(body_, half, cv::Size(parameters_.bodyMinWidthPx, parameters_.bodyMinHeightPx), cv::Size());
        if (body >= Tuning::presenceMinConfidence) {
            return PresenceSample{true, PresenceDetectorKind::humanBody, body, at};
        }
        return PresenceSample{false, PresenceDetectorKind::humanBody, 0, at};
    } catch (const cv::Exception& e) {
        diagnoseOnce("OSTREL_PRESENCE perform", "OSTREL_PRESENCE", "Vision perform failed " + describeOpenCVError(e));
        return std::nullopt;
    }
}

}  // namespace ostrel
