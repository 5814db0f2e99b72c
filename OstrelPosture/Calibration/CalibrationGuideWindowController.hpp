#pragma once
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace ostrel {

class PostureCoordinator;

// Owns the recalibration guide window. (Placeholder: an empty window of the guide's size.)
class CalibrationGuideWindowController : public QObject {
    Q_OBJECT
public:
    static constexpr int widthPx = 620;
    static constexpr int heightPx = 540;

    explicit CalibrationGuideWindowController(QObject* parent = nullptr);

    QWidget* window() const { return window_; }

    // Brings an open guide forward; otherwise builds a new guide over the coordinator. `onCalibrated` runs once a
    // calibration hold has succeeded, before the guide closes itself.
    void show(PostureCoordinator& coordinator, std::function<void()> onCalibrated);

private:
    QPointer<QWidget> window_;
    std::function<void()> onCalibrated_;
};

}  // namespace ostrel
