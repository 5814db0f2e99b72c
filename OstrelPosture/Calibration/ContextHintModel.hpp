#pragma once
#include <QObject>
#include <functional>
#include <optional>
#include <string>

#include "Domain/Calibration.hpp"

namespace ostrel {

class AppSettings;

// The recalibration hint: raised while the camera or the displays differ from those of the stored calibration.
// (Placeholder: never raised; re-evaluating and recording do nothing yet.)
class ContextHintModel : public QObject {
    Q_OBJECT
public:
    ContextHintModel(std::optional<ContextMismatch> mismatch, AppSettings& settings,
                     std::function<void(bool active)> onActiveChange, QObject* parent = nullptr);

    std::optional<ContextMismatch> mismatch() const { return mismatch_; }

    // Compares the stored calibration camera and display signature with the current ones; reports a change of
    // "raised" through the active-change callback.
    void reevaluate();
    // Stores the current camera and display signature as those of the calibration just taken.
    void recordCalibrationContext();

    // The signature of the connected displays; none without screens.
    static std::optional<std::string> currentDisplaySignature();

signals:
    void mismatchChanged();

private:
    std::optional<ContextMismatch> mismatch_;
    AppSettings& settings_;
    std::function<void(bool)> onActiveChange_;
};

}  // namespace ostrel
