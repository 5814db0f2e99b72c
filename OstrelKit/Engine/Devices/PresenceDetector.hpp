#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include <opencv2/core.hpp>

#include "Engine/CaptureDevice.hpp"

namespace ostrel {

// Answers, at most every two seconds of frame time, whether a person sits in front of the camera:
// first a brightness test that recognises a black or covered picture, then OpenCV's Haar cascades,
// the frontal face first and the upper body only when no face is confident enough. While the last
// sample found a face, the face cascade looks first around that face, at the sizes near it: a person
// at a desk moves little between two samples, and that region costs a fraction of the frame. Only
// when nothing confident is found there does the whole frame get searched as usual. Called from the
// engine executor only.
class PresenceDetector final : public PresenceSampling {
public:
    // The cascades look at the frame scaled to half its width and height: a face at a desk spans 60
    // to 150 px of a 384 x 288 frame, 30 to 75 px at half size, still above the 24-px face window,
    // and a sample costs a third. The sizes below are at that half size. At half size a window
    // stands for four times the area, so detections gather fewer neighbours: the cascades' own false
    // finds in rooms, plots and textures gather at most 2 at this scale step, a face of 31 px 4, and
    // larger faces more. Small body sizes let the upper-body cascade fire on furniture and shelves,
    // so a body must be large. Nothing larger than the half-size frame's height can be in it.
    struct Parameters {
        double scaleFactor = 1.2;
        int minNeighbors = 3;
        int faceMinSizePx = 28;
        int faceMaxSizePx = 144;
        int bodyMinWidthPx = 70;  // the upper-body window is 22 x 18
        int bodyMinHeightPx = 58;
        bool operator==(const Parameters&) const = default;
    };

    struct LuminanceStats {
        double mean = 0;
        double std = 0;
        double peak = 0;
        bool operator==(const LuminanceStats&) const = default;
    };

    // One run of a cascade: over `region` of the half-size frame, for windows from `minSize` to `maxSize`
    // (an empty `maxSize`: no upper bound).
    struct Search {
        enum class Cascade { face, upperBody };
        Cascade cascade = Cascade::face;
        cv::Rect region;
        cv::Size minSize;
        cv::Size maxSize;
    };
    // A detection of a search: its box in the half-size frame and the level weight the cascade gave it.
    struct Hit {
        cv::Rect box;
        double levelWeight = 0;
    };
    // Runs a search over the half-size grey frame. The detector runs OpenCV's cascades through it; a test puts
    // in one of its own to see where the detector looks.
    using Searcher = std::function<std::vector<Hit>(const Search& search, const cv::Mat& half)>;

    static constexpr const char* defaultCascadeFolder = "/usr/share/opencv4/haarcascades";
    static constexpr const char* faceCascadeName = "haarcascade_frontalface_default.xml";
    static constexpr const char* bodyCascadeName = "haarcascade_upperbody.xml";
    // The frame-time gate: one sample every 2 s (Tuning::presenceSampleHz).
    static constexpr double sampleIntervalS = 2.0;

    // Loads the two cascades from `cascadeFolder`. A missing one is not an error here: sample()
    // then takes no sample past the brightness test and says so once.
    PresenceDetector(const std::filesystem::path& cascadeFolder, Parameters parameters);
    explicit PresenceDetector(const std::filesystem::path& cascadeFolder = defaultCascadeFolder);
    // Searches through `searcher` (none: no sample past the brightness test, as with a missing cascade).
    PresenceDetector(Searcher searcher, Parameters parameters);

    // The searcher over OpenCV's face and upper-body cascades in `cascadeFolder`, at the scale step and
    // neighbour count of `parameters`; none when either cascade is missing or unreadable.
    static Searcher cascadeSearcher(const std::filesystem::path& cascadeFolder, const Parameters& parameters);

    std::optional<PresenceSample> sample(const ModelInputFrame& frame) override;

    // Brightness of every `strideStep`-th pixel of a packed RGB array ((r + g + b) / 3, 0...255).
    static LuminanceStats luminanceStats(std::span<const std::uint8_t> rgb, int strideStep);
    // A detection's confidence from the level weight detectMultiScale reports for it (the sum of its
    // last stage): the logistic 1 / (1 + e^-w), so weight 0 is 0.5 and the 0.3 bar lies at w = -0.85.
    static double confidenceFromLevelWeight(double weight);

private:
    struct Detection {
        double confidence = 0;  // 0 when there is none
        cv::Rect box;           // in the half-size frame
    };
    // The detection of `search` with the best confidence.
    Detection best(const Search& search, const cv::Mat& half) const;
    // The best face in the half-size frame: first around `lastFace` when there is one, then in the
    // whole frame when nothing confident is there.
    Detection bestFace(const cv::Mat& half, const std::optional<cv::Rect>& lastFace);

    Parameters parameters_;
    Searcher searcher_;
    std::filesystem::path cascadeFolder_;
    std::optional<Instant> lastSampleAt_;
    std::optional<cv::Rect> lastFace_;  // in the half-size frame, while the last sample found a face
};

}  // namespace ostrel
