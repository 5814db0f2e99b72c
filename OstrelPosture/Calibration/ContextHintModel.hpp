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

// What a screen tells about itself, for the display signature.
struct ScreenDescription {
    QString manufacturer;
    QString model;
    QString connectorName;  // QScreen::name(), for the built-in rule
};

// The recalibration hint: raised while the camera or the displays differ from those recorded at the last
// successful explicit calibration. `onActiveChange` hears only when a hint appears or goes.
//
// Threads: GUI thread only. The current camera and displays are plain synchronous queries.
class ContextHintModel : public QObject {
    Q_OBJECT
public:
    // Where the current facts come from; the live ones read the capture nodes and Qt's screens.
    struct Sources {
        std::function<std::optional<std::string>()> cameraID;
        std::function<std::optional<std::string>()> displaySignature;
        static Sources live(std::shared_ptr<CaptureBackend> backend = CaptureBackend::v4l2());
    };

    ContextHintModel(std::optional<ContextMismatch> mismatch, AppSettings& settings,
                     std::function<void(bool active)> onActiveChange, Sources sources = Sources::live(),
                     QObject* parent = nullptr);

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
    std::optional<ContextMismatch> mismatch_;
    AppSettings& settings_;
    std::function<void(bool)> onActiveChange_;
    Sources sources_;
};

}  // namespace ostrel
