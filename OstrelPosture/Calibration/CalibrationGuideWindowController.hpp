#pragma once
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <string_view>

#include "Calibration/CalibrationGuideModel.hpp"
#include "DesignSystem/Timer.hpp"

namespace ostrel {

class CalibrationStagePanel;
class PeekPreviewController;
class PostureGateway;

// The recalibration guide's window: the stage panel over the guide model, with Cancel. One guide at a time. The
// panel is built once and follows the model in place, so the camera picture is never rebuilt during a hold.
class CalibrationGuideView : public QWidget {
    Q_OBJECT
public:
    explicit CalibrationGuideView(CalibrationGuideModel& model, QWidget* parent = nullptr);
    CalibrationGuideModel& model() const { return model_; }

private:
    // The headline for the model's phase.
    std::string_view title() const;
    void refresh();

    CalibrationGuideModel& model_;
    CalibrationStagePanel* panel_ = nullptr;
};

// What the guide needs of the application besides the engine.
struct GuideInputs {
    // The shared camera picture controller; the guide keeps its own over the same feed. None: no picture.
    PeekPreviewController* preview = nullptr;
    TimerFactory* timers = nullptr;  // Qt's when none
    bool fixtureAnchor = false;
};

// Owns the recalibration guide while it is open.
class CalibrationGuideWindowController : public QObject {
    Q_OBJECT
public:
    static constexpr int widthPx = 620;
    static constexpr int heightPx = 540;

    using Inputs = GuideInputs;

    explicit CalibrationGuideWindowController(QObject* parent = nullptr);
    ~CalibrationGuideWindowController() override;

    QWidget* window() const { return window_; }
    CalibrationGuideModel* model() const { return model_; }

    // Brings an open guide forward (this call's arguments are then unused); otherwise builds a new guide over the
    // engine and starts its hold. `onCalibrated` runs once a hold has succeeded, before the guide closes itself.
    void show(PostureGateway& gateway, std::function<void()> onCalibrated, Inputs inputs = {});
    // The same without an engine (the screenshot gallery): the guide stays at 10 until cancelled.
    void show(PostureGateway* gateway, std::function<void()> onCalibrated, Inputs inputs);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void tearDown();

    QPointer<QWidget> window_;
    QPointer<CalibrationGuideModel> model_;
};

}  // namespace ostrel
