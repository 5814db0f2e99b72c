/*
 * Keeps the recalibration hint by comparing the camera and display signature stored at the last
 * calibration with the current ones, and stores the current ones after a calibration. Both
 * reevaluate and recordCalibrationContext go through withCurrentCamera. It either asks for the
 * camera at once or posts the query to the camera worker, then posts the result back to the
 * application thread as a queued call, dropped if the model is gone by then. compareWith emits
 * mismatchChanged on every change of the mismatch value. It calls the active-change callback only
 * when the value switches between none and some.
 */
#include "Calibration/ContextHintModel.hpp"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <algorithm>

#include "App/DisplayKind.hpp"
#include "Foundation/Executor.hpp"
#include "Settings/AppSettings.hpp"

namespace ostrel {

// The camera lambda holds its own copy of the backend's shared pointer, so the backend lives as
// long as these sources. The display lambda reads Qt's screens wherever it is called, which is in
// the callbacks that run on the GUI thread.
ContextHintModel::Sources ContextHintModel::Sources::live(Executor& cameraWorker,
                                                         std::shared_ptr<CaptureBackend> backend) {
    return {.cameraID = [backend] { return ContextHintModel::cameraID(*backend); },
            .displaySignature = [] { return ContextHintModel::currentDisplaySignature(); },
            .cameraWorker = &cameraWorker};
}

ContextHintModel::ContextHintModel(std::optional<ContextMismatch> mismatch, AppSettings& settings,
                                   std::function<void(bool)> onActiveChange, Sources sources, QObject* parent)
    : QObject(parent),
      mismatch_(mismatch),
      settings_(settings),
      onActiveChange_(std::move(onActiveChange)),
      sources_(std::move(sources)) {}

ContextHintModel::ContextHintModel(std::optional<ContextMismatch> mismatch, AppSettings& settings,
                                   std::function<void(bool)> onActiveChange)
    : ContextHintModel(mismatch, settings, std::move(onActiveChange), Sources{}) {}

void ContextHintModel::withCurrentCamera(std::function<void(std::optional<std::string>)> done) {
    // Without a worker the query runs on the calling thread and `done` has run before this
    // returns.
    if (!sources_.cameraWorker) {
        done(sources_.cameraID());
        return;
    }
    sources_.cameraWorker->post(
        [self = QPointer<ContextHintModel>(this), query = sources_.cameraID, done = std::move(done)]() mutable {
            std::optional<std::string> camera = query();
            QCoreApplication* app = QCoreApplication::instance();
            // With no application instance there is nowhere to queue the result, so it is dropped
            // and `done` never runs.
            if (!app) return;
            QMetaObject::invokeMethod(
                app,
                [self, camera = std::move(camera), done = std::move(done)] {
                    // A model deleted while the query ran leaves `self` null, so its callback is
                    // skipped.
                    if (self) done(camera);
                },
                Qt::QueuedConnection);
        });
}

void ContextHintModel::reevaluate() {
    withCurrentCamera([this](const std::optional<std::string>& camera) { compareWith(camera); });
}

void ContextHintModel::compareWith(const std::optional<std::string>& camera) {
    const auto next = detectContextMismatch(settings_.calibrationCameraID(), settings_.calibrationDisplaySignature(),
                                            camera, sources_.displaySignature());
    // Taken before the assignment below, so the callback can tell a hint that appears or goes from
    // one that only changes. A camera mismatch turning into a display mismatch emits
    // mismatchChanged but does not call the callback.
    const bool wasActive = mismatch_.has_value();
    if (next == mismatch_) return;
    mismatch_ = next;
    emit mismatchChanged();
    if (wasActive != mismatch_.has_value() && onActiveChange_) onActiveChange_(mismatch_.has_value());
}

void ContextHintModel::recordCalibrationContext() {
    withCurrentCamera([this](const std::optional<std::string>& camera) {
        settings_.setCalibrationCameraID(camera);
        // The display signature is read when the camera answer arrives, not when recording was
        // asked for.
        settings_.setCalibrationDisplaySignature(sources_.displaySignature());
    });
}

std::optional<std::string> ContextHintModel::displaySignature(const std::vector<ScreenDescription>& screens) {
    std::vector<std::string> parts;
    for (const ScreenDescription& screen : screens) {
        // A screen that names neither a manufacturer nor a model, or whose connector gives an
        // unknown kind, adds no part.
        if (screen.manufacturer.isEmpty() && screen.model.isEmpty()) continue;
        const DisplayKind kind = displayKind(screen.connectorName);
        if (kind == DisplayKind::unknown) continue;
        parts.push_back(screen.manufacturer.toStdString() + ":" + screen.model.toStdString() + ":" +
                        (kind == DisplayKind::builtIn ? "1" : "0"));
    }
    if (parts.empty()) return std::nullopt;
    // Sorting makes the signature independent of Qt's screen order: parts "B:q:0" and "A:p:1"
    // always join as "A:p:1|B:q:0".
    std::sort(parts.begin(), parts.end());
    std::string joined;
    // "|" goes only between parts, so a single screen's signature is just its own part.
    for (const std::string& part : parts) joined += (joined.empty() ? "" : "|") + part;
    return joined;
}

std::optional<std::string> ContextHintModel::currentDisplaySignature() {
    std::vector<ScreenDescription> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens.push_back({screen->manufacturer(), screen->model(), screen->name()});
    return displaySignature(screens);
}

std::optional<std::string> ContextHintModel::cameraID(CaptureBackend& backend) {
    const std::vector<CameraNode> nodes = backend.captureNodes();
    // min_element keeps the first node among equal indices; with no nodes it returns end, and no
    // camera is reported.
    const auto lowest = std::min_element(nodes.begin(), nodes.end(),
                                         [](const CameraNode& a, const CameraNode& b) { return a.index < b.index; });
    if (lowest == nodes.end()) return std::nullopt;
    return lowest->uniqueID;
}

}  // namespace ostrel
