#pragma once
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Domain/Calibration.hpp"
#include "Engine/Devices/CaptureBackend.hpp"

namespace ostrel {

class AppSettings;
class Executor;

// What a screen tells about itself, for the display signature.
struct ScreenDescription {
    QString manufacturer;
    QString model;
    QString connectorName;  // QScreen::name(), for the built-in rule
};

// The recalibration hint: raised while the camera or the displays differ from those recorded at the last
// successful explicit calibration. `onActiveChange` hears only when a hint appears or goes.
//
// Threads: GUI thread only. Asking for the current camera opens capture nodes, so with a camera worker that query
// runs there and the comparison (or the recording) follows in a queued call on the GUI thread; the displays are
// read on the GUI thread. Re-checks and recordings keep the order in which they were asked for.
class ContextHintModel : public QObject {
    Q_OBJECT
public:
    // Where the current facts come from; the live ones read the capture nodes and Qt's screens.
    struct Sources {
        // Without sources there is neither a camera nor a display signature.
        std::function<std::optional<std::string>()> cameraID = [] { return std::nullopt; };
        std::function<std::optional<std::string>()> displaySignature = [] { return std::nullopt; };
        // Where the camera query runs; without one it runs at once on the calling thread.
        Executor* cameraWorker = nullptr;
        static Sources live(Executor& cameraWorker, std::shared_ptr<CaptureBackend> backend = CaptureBackend::v4l2());
    };

    ContextHintModel(std::optional<ContextMismatch> mismatch, AppSettings& settings,
                     std::function<void(bool active)> onActiveChange, Sources sources, QObject* parent = nullptr);
    // Without sources: no camera and no display signature.
    ContextHintModel(std::optional<ContextMismatch> mismatch, AppSettings& settings,
                     std::function<void(bool active)> onActiveChange);

    std::optional<ContextMismatch> mismatch() const { return mismatch_; }

    // Compares the recorded camera and display signature with the current ones; reports a hint's appearing or
    // going through the active-change callback.
    void reevaluate();
    // Stores the current camera and display signature as those of the calibration just taken; does not
    // re-evaluate.
    void recordCalibrationContext();

    // The signature of the connected screens; none when no screen gives a part.
    static std::optional<std::string> currentDisplaySignature();
    // One part per screen that names a manufacturer or a model, "manufacturer:model:flag" with flag 1 for a
    // built-in panel and 0 for an external display (a screen that is neither adds nothing); parts sorted as plain
    // strings and joined with "|".
    static std::optional<std::string> displaySignature(const std::vector<ScreenDescription>& screens);
    // The lowest-numbered capture node's identifier; none without a camera.
    static std::optional<std::string> cameraID(CaptureBackend& backend);

signals:
    void mismatchChanged();

private:
    // Calls `done` on the GUI thread with the current camera.
    void withCurrentCamera(std::function<void(std::optional<std::string>)> done);
    void compareWith(const std::optional<std::string>& camera);

    std::optional<ContextMismatch> mismatch_;
    AppSettings& settings_;
    std::function<void(bool)> onActiveChange_;
    Sources sources_;
};

}  // namespace ostrel
