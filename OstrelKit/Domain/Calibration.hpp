#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Foundation/OstrelJSON.hpp"
#include "Foundation/RawNames.hpp"
#include "Foundation/Time.hpp"

// The user's posture reference ("calibration.json"), the pooled windows of the automatic baseline
// ("auto-baseline-pool.json"), the small values the calibration runs exchange, and the rule that
// says when the camera or the display changed since calibration.
namespace ostrel {

// How the baseline was obtained.
enum class BaselineSource { explicit_, auto_ };

template <>
struct RawNames<BaselineSource> {
    static constexpr std::array<std::pair<BaselineSource, std::string_view>, 2> table{{
        {BaselineSource::explicit_, "explicit"},
        {BaselineSource::auto_, "auto"},
    }};
};

// The neck-forward angle of the user's slouch.
struct SlouchSample {
    double nfDeg = 0;
    Instant capturedAt{};

    OstrelJSON::Json toJson() const;
    static SlouchSample fromJson(const OstrelJSON::Json& json);

    bool operator==(const SlouchSample&) const = default;
};

// The user's upright reference, the camera it was taken with, and an optional slouch.
struct CalibrationProfile {
    // Every profile the engine makes carries this camera identifier.
    static constexpr std::string_view defaultCameraID = "default";
    // Bounds of the personal heavy threshold: where the watch zone and the heavy zone begin.
    static constexpr double thresholdFloorKg = 12;
    static constexpr double thresholdCapKg = 20;
    // Share of the way from the upright pose towards the slouch at which the threshold lies.
    static constexpr double slouchShare = 0.8;

    BaselineSource source = BaselineSource::explicit_;
    double baselineNfDeg = 0;
    double baselineTorsoPitchDeg = 0;
    std::optional<SlouchSample> slouch{};
    Instant calibratedAt{};
    std::string cameraID{};

    // The heavy-load threshold of this profile: 12 without a slouch, else the load at 80 % of the
    // way from the baseline to the slouch, within 12...20 kg.
    double personalThresholdKg() const;

    // The object of "calibration.json": keys in snake case, "slouch" only when present.
    OstrelJSON::Json toJson() const;
    // Throws OstrelJSON::DecodeError on a missing required key or a value of the wrong kind.
    static CalibrationProfile fromJson(const OstrelJSON::Json& json);

    bool operator==(const CalibrationProfile&) const = default;
};

// One qualified stretch of ordinary monitoring, pooled for the automatic baseline.
struct BaselineWindow {
    double medianNf = 0;  // degrees
    double medianTorsoPitchDeg = 0;
    std::string cameraID{};
    Instant endedAt{};

    OstrelJSON::Json toJson() const;
    static BaselineWindow fromJson(const OstrelJSON::Json& json);

    bool operator==(const BaselineWindow&) const = default;
};

// The content of "auto-baseline-pool.json": one array of windows, in the order given.
OstrelJSON::Json autoPoolToJson(const std::vector<BaselineWindow>& windows);
// Throws OstrelJSON::DecodeError unless the value is an array of well-formed windows.
std::vector<BaselineWindow> autoPoolFromJson(const OstrelJSON::Json& json);

// Progress towards the automatic baseline, as the interface shows it.
struct AutoBaselineProgress {
    int qualifiedWindows = 0;
    int requiredWindows = 0;
    double spanMinutes = 0;
    double requiredSpanMinutes = 0;

    bool operator==(const AutoBaselineProgress&) const = default;
};

// Why a calibration or a slouch capture failed. The engine never produces `cameraBusy`.
enum class CalibrationFailure { tooDark, outOfFrame, cameraBusy, unstable };

// Written as text by its case name.
template <>
struct RawNames<CalibrationFailure> {
    static constexpr std::array<std::pair<CalibrationFailure, std::string_view>, 4> table{{
        {CalibrationFailure::tooDark, "tooDark"},
        {CalibrationFailure::outOfFrame, "outOfFrame"},
        {CalibrationFailure::cameraBusy, "cameraBusy"},
        {CalibrationFailure::unstable, "unstable"},
    }};
};

// One model output as gathered for a calibration window or an automatic window.
struct CalibrationSample {
    double nfDeg = 0;
    double torsoPitchDeg = 0;
    double confidence = 0;  // fused, 0...1
    bool presence = false;
    int framesInWindow = 0;
    Instant at{};

    bool operator==(const CalibrationSample&) const = default;
};

enum class ContextMismatch { cameraChanged, displayChanged };

template <>
struct RawNames<ContextMismatch> {
    static constexpr std::array<std::pair<ContextMismatch, std::string_view>, 2> table{{
        {ContextMismatch::cameraChanged, "cameraChanged"},
        {ContextMismatch::displayChanged, "displayChanged"},
    }};
};

// `cameraChanged` when both camera identifiers are present and differ; otherwise `displayChanged`
// when both display signatures are present and differ; otherwise nothing. Texts compare exactly;
// an absent value never counts as a change.
std::optional<ContextMismatch> detectContextMismatch(const std::optional<std::string>& calibratedCameraID,
                                                     const std::optional<std::string>& calibratedDisplaySignature,
                                                     const std::optional<std::string>& currentCameraID,
                                                     const std::optional<std::string>& currentDisplaySignature);

}  // namespace ostrel
