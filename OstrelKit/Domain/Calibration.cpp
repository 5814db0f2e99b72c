/*
 * Converts the calibration value types to and from JSON objects through ObjectWriter and
 * ObjectReader, works out a profile's personal heavy-load threshold, and compares the calibrated
 * camera and display with the current ones. Each fromJson reads its keys under the names the
 * matching toJson writes. Nested slouch samples and pooled windows go through their own type's
 * methods. A read throws OstrelJSON::DecodeError, either from a reader call or from the pool's
 * array check.
 */
#include "Domain/Calibration.hpp"

#include <algorithm>

#include "Domain/LoadModel.hpp"

namespace ostrel {

using OstrelJSON::Json;
using OstrelJSON::ObjectReader;
using OstrelJSON::ObjectWriter;

Json SlouchSample::toJson() const {
    return ObjectWriter().field("nfDeg", nfDeg).date("capturedAt", capturedAt).done();
}

SlouchSample SlouchSample::fromJson(const Json& json) {
    ObjectReader r(json, "slouch");
    return SlouchSample{r.reqDouble("nfDeg"), r.reqDate("capturedAt")};
}

double CalibrationProfile::personalThresholdKg() const {
    // Without a slouch there is no span to scale, so the floor itself is the threshold.
    if (!slouch) return thresholdFloorKg;
    // Example: with a baseline of 10° and a slouch of 35°, the tilt is 0.8 × (35 − 10) = 20°, and
    // that goes to kgForTilt. A slouch below the baseline gives a negative tilt.
    const double kg = kgForTilt(slouchShare * (slouch->nfDeg - baselineNfDeg));
    // If kgForTilt gives 25 kg, the threshold is 20; if it gives 9 kg, the threshold is 12.
    return std::clamp(kg, thresholdFloorKg, thresholdCapKg);
}

Json CalibrationProfile::toJson() const {
    ObjectWriter w;
    // The source is written as its RawNames text, "explicit" or "auto", and fromJson reads it back
    // through the same table.
    w.field("source", rawJson(source))
        .field("baselineNfDeg", baselineNfDeg)
        .field("baselineTorsoPitchDeg", baselineTorsoPitchDeg);
    // An absent slouch leaves the key out. In fromJson, find then yields null and the optional
    // stays empty.
    if (slouch) w.field("slouch", slouch->toJson());
    w.date("calibratedAt", calibratedAt).field("cameraId", cameraID);
    return w.done();
}

CalibrationProfile CalibrationProfile::fromJson(const Json& json) {
    ObjectReader r(json, "calibration profile");
    CalibrationProfile profile;
    profile.source = readRaw<BaselineSource>(r.require("source"), r.path("source"));
    profile.baselineNfDeg = r.reqDouble("baselineNfDeg");
    profile.baselineTorsoPitchDeg = r.reqDouble("baselineTorsoPitchDeg");
    if (const Json* slouch = r.find("slouch")) profile.slouch = SlouchSample::fromJson(*slouch);
    profile.calibratedAt = r.reqDate("calibratedAt");
    profile.cameraID = r.reqString("cameraId");
    return profile;
}

Json BaselineWindow::toJson() const {
    return ObjectWriter()
        .field("medianNf", medianNf)
        .field("medianTorsoPitchDeg", medianTorsoPitchDeg)
        .date("endedAt", endedAt)
        .field("cameraId", cameraID)
        .done();
}

BaselineWindow BaselineWindow::fromJson(const Json& json) {
    ObjectReader r(json, "baseline window");
    BaselineWindow window;
    window.medianNf = r.reqDouble("medianNf");
    window.medianTorsoPitchDeg = r.reqDouble("medianTorsoPitchDeg");
    window.endedAt = r.reqDate("endedAt");
    window.cameraID = r.reqString("cameraId");
    return window;
}

Json autoPoolToJson(const std::vector<BaselineWindow>& windows) {
    Json array = Json::array();
    for (const auto& window : windows) array.push_back(window.toJson());
    return array;
}

std::vector<BaselineWindow> autoPoolFromJson(const Json& json) {
    // The array check comes before any element is read. A malformed element throws from
    // BaselineWindow::fromJson, so one bad window fails the whole pool.
    if (!json.is_array()) throw OstrelJSON::DecodeError("auto-baseline pool: expected an array");
    std::vector<BaselineWindow> windows;
    windows.reserve(json.size());
    for (const auto& element : json) windows.push_back(BaselineWindow::fromJson(element));
    return windows;
}

std::optional<ContextMismatch> detectContextMismatch(const std::optional<std::string>& calibratedCameraID,
                                                     const std::optional<std::string>& calibratedDisplaySignature,
                                                     const std::optional<std::string>& currentCameraID,
                                                     const std::optional<std::string>& currentDisplaySignature) {
    // An absent value on either side never counts as a change.
    auto differ = [](const std::optional<std::string>& a, const std::optional<std::string>& b) {
        return a && b && *a != *b;
    };
    // The camera is checked first. If both the camera and the display changed, only cameraChanged
    // is reported.
    if (differ(calibratedCameraID, currentCameraID)) return ContextMismatch::cameraChanged;
    if (differ(calibratedDisplaySignature, currentDisplaySignature)) return ContextMismatch::displayChanged;
    return std::nullopt;
}

}  // namespace ostrel
