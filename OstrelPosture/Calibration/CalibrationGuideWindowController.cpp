#include "Calibration/CalibrationGuideWindowController.hpp"

#include "App/PlaceholderWindow.hpp"

namespace ostrel {

CalibrationGuideWindowController::CalibrationGuideWindowController(QObject* parent) : QObject(parent) {}

void CalibrationGuideWindowController::show(PostureCoordinator&, std::function<void()> onCalibrated) {
    if (window_) {
        window_->raise();
        window_->activateWindow();
        return;
    }
    onCalibrated_ = std::move(onCalibrated);
    window_ = showPlaceholderWindow(QStringLiteral("Ostrel Posture"), QSize(widthPx, heightPx), false);
}

}  // namespace ostrel
