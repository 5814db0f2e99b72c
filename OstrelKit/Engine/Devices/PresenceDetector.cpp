/*
 * Decides, from model input frames and at most once per two seconds of capture time, whether
 * someone is in front of the camera. sample() applies the time gate, answers dark or flat pictures
 * and malformed buffers with the brightness guard, converts the frame to grey at half size, and
 * runs face searches before an upper-body search through the Searcher. Each hit's level weight is
 * turned into a confidence by a logistic curve. The default searcher wraps two shared
 * CascadeClassifiers, and a test may pass its own. Between calls the detector keeps the time of
 * the last sample and the box of the last confident face, which steers the next face search.
 */
#include "Engine/Devices/PresenceDetector.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include "Domain/Tuning.hpp"
#include "Engine/Devices/OpenCVError.hpp"
#include "Engine/Devices/OpenCVThreads.hpp"
#include "Foundation/Diagnose.hpp"

namespace ostrel {

namespace {

// load reports a missing file as false; an exception from an unreadable file is folded into the
// same false, and the caller checks empty() instead.
bool loadCascade(cv::CascadeClassifier& cascade, const std::filesystem::path& file) {
    try {
        return cascade.load(file.string());
    } catch (const cv::Exception&) {
        return false;
    }
}

PresenceSample brightnessGuard(Instant at) {
    // A "nobody there" answer with confidence 0, marked as coming from the brightness guard.
    return {false, PresenceDetectorKind::brightnessGuard, 0, at};
}

}  // namespace

PresenceDetector::PresenceDetector(const std::filesystem::path& cascadeFolder, Parameters parameters)
    : parameters_(parameters), cascadeFolder_(cascadeFolder) {
    // Applied before this detector does any OpenCV work, including loading the cascades.
    runOpenCVOnCallingThread();
    searcher_ = cascadeSearcher(cascadeFolder, parameters);
}

PresenceDetector::PresenceDetector(const std::filesystem::path& cascadeFolder)
    : PresenceDetector(cascadeFolder, Parameters{}) {}

PresenceDetector::PresenceDetector(Searcher searcher, Parameters parameters)
    : parameters_(parameters), searcher_(std::move(searcher)) {
    runOpenCVOnCallingThread();
}

PresenceDetector::Searcher PresenceDetector::cascadeSearcher(const std::filesystem::path& cascadeFolder,
                                                             const Parameters& parameters) {
    // Shared pointers let every copy of the returned std::function use the same two classifiers.
    auto face = std::make_shared<cv::CascadeClassifier>();
    auto body = std::make_shared<cv::CascadeClassifier>();
    loadCascade(*face, cascadeFolder / faceCascadeName);
    loadCascade(*body, cascadeFolder / bodyCascadeName);
    // An empty Searcher is how sample() learns that it cannot detect presence.
    if (face->empty() || body->empty()) return {};
    // The scale step and neighbour count are copied into the lambda, so later changes to
    // parameters do not reach it.
    return [face, body, scaleFactor = parameters.scaleFactor, minNeighbors = parameters.minNeighbors](
               const Search& search, const cv::Mat& half) {
        cv::CascadeClassifier& cascade = search.cascade == Search::Cascade::face ? *face : *body;
        std::vector<cv::Rect> found;
        std::vector<int> levels;
        std::vector<double> weights;
        // The final true makes detectMultiScale report level weights; the boxes come back in the
        // coordinates of the region's submatrix.
        cascade.detectMultiScale(half(search.region), found, levels, weights, scaleFactor, minNeighbors, 0,
                                 search.minSize, search.maxSize, true);
        std::vector<Hit> hits;
        // Boxes and weights are paired by index, stopping at the shorter list.
        for (std::size_t i = 0; i < found.size() && i < weights.size(); ++i) {
            // Adding region.tl() moves each box back into half-frame coordinates. For example, a
            // box at (5, 5) inside a region starting at (40, 30) becomes (45, 35).
            hits.push_back({found[i] + search.region.tl(), weights[i]});
        }
        return hits;
    };
}

PresenceDetector::LuminanceStats PresenceDetector::luminanceStats(std::span<const std::uint8_t> rgb, int strideStep) {
    // Too few bytes or a step below one give all-zero stats, instead of dividing by a zero count
    // below.
    if (rgb.size() < 3 || strideStep < 1) return {};
    // The step is in bytes: a strideStep of 16 reads every 16th pixel, which is every 48th byte.
    const std::size_t step = std::size_t(strideStep) * 3;
    double sum = 0, squares = 0, peak = 0;
    std::size_t count = 0;
    // i + 2 < size keeps each pixel read whole; trailing bytes short of a pixel are skipped.
    for (std::size_t i = 0; i + 2 < rgb.size(); i += step) {
        double brightness = (double(rgb[i]) + double(rgb[i + 1]) + double(rgb[i + 2])) / 3.0;
        sum += brightness;
        squares += brightness * brightness;
        peak = std::max(peak, brightness);
        ++count;
    }
    double mean = sum / double(count);
    // Variance is computed as mean of squares minus squared mean and clamped at zero, since
    // rounding can push it slightly negative for a uniform picture.
    double variance = std::max(0.0, squares / double(count) - mean * mean);
    return {mean, std::sqrt(variance), peak};
}

double PresenceDetector::confidenceFromLevelWeight(double weight) {
    // For example, a weight of 2 gives about 0.88 and a weight of −2 gives about 0.12.
    return 1.0 / (1.0 + std::exp(-weight));
}

PresenceDetector::Detection PresenceDetector::best(const Search& search, const cv::Mat& half) const {
    Detection best;
    for (const Hit& hit : searcher_(search, half)) {
        double confidence = confidenceFromLevelWeight(hit.levelWeight);
        // The comparison is strictly greater, so among equal confidences the first hit wins; with
        // no hits, the result keeps confidence 0.
        if (confidence > best.confidence) best = {confidence, hit.box};
    }
    return best;
}

PresenceDetector::Detection PresenceDetector::bestFace(const cv::Mat& half, const std::optional<cv::Rect>& lastFace) {
    const cv::Rect whole(0, 0, half.cols, half.rows);
    const cv::Size smallest(parameters_.faceMinSizePx, parameters_.faceMinSizePx);
    const cv::Size largest(parameters_.faceMaxSizePx, parameters_.faceMaxSizePx);
    if (lastFace) {
        // The last face grown by its own size on every side, at two-thirds to one and a half times its
        // size: room for a head that moved or leant between two samples. The limits of the whole
        // search still hold.
        const cv::Rect& last = *lastFace;
        const cv::Rect region =
            cv::Rect(last.x - last.width, last.y - last.height, 3 * last.width, 3 * last.height) & whole;
        const int side = std::max(last.width, last.height);
        // With that face, side 40 gives sizes from max(28, 26) = 28 to min(144, 60, 120, 120) =
        // 60.
        const int fromPx = std::max(parameters_.faceMinSizePx, side * 2 / 3);
        const int toPx = std::min({parameters_.faceMaxSizePx, side * 3 / 2, region.width, region.height});
        // Near an edge the clipped region can be smaller than the smallest allowed size; the near
        // search is then skipped.
        if (fromPx <= toPx) {
            const Detection near =
                best({Search::Cascade::face, region, cv::Size(fromPx, fromPx), cv::Size(toPx, toPx)}, half);
            if (near.confidence >= Tuning::presenceMinConfidence) return near;
        }
    }
    return best({Search::Cascade::face, whole, smallest, largest}, half);
}

std::optional<PresenceSample> PresenceDetector::sample(const ModelInputFrame& frame) {
    const Instant at = frame.capturedAt;
    if (lastSampleAt_) {
        // For example, with the last sample at 10.0 s: 11.5 s gives none, 12.0 s samples, and 7.0
        // s (−3 s) samples and restarts the gate.
        double sinceS = secondsBetween(*lastSampleAt_, at);
        // Within 2 s, or a little before the last sample (jitter): no sample. Far before it, the wall
        // clock was set back: sample, and restart the gate from here.
        if (sinceS < sampleIntervalS && sinceS >= -sampleIntervalS) return std::nullopt;
    }
    // The gate restarts at every frame that passes it, even one that later ends in the guard, with
    // no searcher, or in an OpenCV error.
    lastSampleAt_ = at;
    // Only a face of the sample just before counts as near; whatever this sample finds replaces it.
    const std::optional<cv::Rect> lastFace = std::exchange(lastFace_, std::nullopt);

    const FrameBuffer& image = frame.rgb;
    LuminanceStats stats = luminanceStats(image.rgb, 16);
    // All three conditions must hold. A dark picture with texture, or with one bright spot, still
    // goes on to the cascades.
    if (stats.mean <= Tuning::brightnessGuardMeanMax && stats.std < Tuning::brightnessGuardStdMax &&
        stats.peak < Tuning::brightnessGuardPeakMax) {
        return brightnessGuard(at);
    }
    // A buffer that does not match width × height × 3 also gets the guard's answer, before any Mat
    // is laid over it.
    if (image.width <= 0 || image.height <= 0 || image.rgb.size() != std::size_t(image.width) * image.height * 3) {
        return brightnessGuard(at);
    }
    // Without a detector there is no answer; "nobody there" would stop the measuring.
    if (!searcher_) {
        // The key includes the folder, so each folder is reported once. cascadeFolder_ is empty
        // when the Searcher constructor was used.
        diagnoseOnce("OSTREL_PRESENCE cascade:" + cascadeFolder_.string(), "OSTREL_PRESENCE",
                     cascadeFolder_.empty()
                         ? std::string("no cascade search was given, presence is not sampled")
                         : "cascades missing in " + cascadeFolder_.string() + ", presence is not sampled");
        return std::nullopt;
    }
    try {
        // Wraps the frame's bytes without a copy. const_cast is needed only because cv::Mat takes
        // a non-const pointer; the Mat is only read.
        const cv::Mat rgb(image.height, image.width, CV_8UC3, const_cast<std::uint8_t*>(image.rgb.data()));
        cv::Mat gray, half;
        cv::cvtColor(rgb, gray, cv::COLOR_RGB2GRAY);
        // INTER_AREA averages 2 × 2 blocks, so 384 × 288 becomes 192 × 144. max(1, …) keeps a
        // one-pixel side from becoming zero.
        cv::resize(gray, half, cv::Size(std::max(1, gray.cols / 2), std::max(1, gray.rows / 2)), 0, 0, cv::INTER_AREA);
        const Detection face = bestFace(half, lastFace);
        if (face.confidence >= Tuning::presenceMinConfidence) {
            // The box is kept only for a confident face. Otherwise lastFace_ stays cleared by the
            // exchange above, and the next face search covers the whole frame.
            lastFace_ = face.box;
            return PresenceSample{true, PresenceDetectorKind::face, face.confidence, at};
        }
        // The body search covers the whole frame, from the minimum body size and with no upper
        // bound.
        const double body = best({Search::Cascade::upperBody, cv::Rect(0, 0, half.cols, half.rows),
                                  cv::Size(parameters_.bodyMinWidthPx, parameters_.bodyMinHeightPx), cv::Size()},
                                 half)
                                .confidence;
        if (body >= Tuning::presenceMinConfidence) {
            return PresenceSample{true, PresenceDetectorKind::humanBody, body, at};
        }
        // "Nobody there" is attributed to the body detector, since it is the last one tried.
        return PresenceSample{false, PresenceDetectorKind::humanBody, 0, at};
    } catch (const cv::Exception& e) {
        // Reported once under a fixed key whatever the message; the sample is skipped rather than
        // taken as absence.
        diagnoseOnce("OSTREL_PRESENCE perform", "OSTREL_PRESENCE", "Vision perform failed " + describeOpenCVError(e));
        return std::nullopt;
    }
}

}  // namespace ostrel
