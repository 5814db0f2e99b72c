#pragma once
#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "Calibration/CountdownTicker.hpp"
#include "DesignSystem/Timer.hpp"
#include "Domain/Calibration.hpp"
#include "Domain/Settings.hpp"
#include "Onboarding/HoldState.hpp"
#include "Onboarding/OnboardingStep.hpp"
#include "Popover/PeekPreviewController.hpp"

namespace ostrel {

class PostureGateway;

// The observable state behind the onboarding window: the page, the user's choices, the camera picture, the two
// holds and the camera request, and the live readings of the newest engine update. Every signal fires only when
// its value really changed. The model stores nothing itself: the footer stores the choices, the shell the
// completion, the engine the calibration.
//
// Threads: GUI thread only. The holds wait for the engine without blocking; the tickers and the pause before a
// retried hold run on the timer seam.
class OnboardingModel : public QObject {
    Q_OBJECT
public:
    // Asks whether the camera may be used, and answers once, later, on the GUI thread.
    using CameraRequest = std::function<void(std::function<void(bool granted)>)>;

    struct Dependencies {
        // The engine; none for the screenshot gallery, where the holds do nothing.
        PostureGateway* gateway = nullptr;
        // The model's own picture controller; none gives no picture.
        std::unique_ptr<PeekPreviewController> preview{};
        CameraRequest requestAccess = [](std::function<void(bool)> done) { done(false); };
        TimerFactory* timers = nullptr;  // Qt's when none
        // End-to-end runs grant the camera at once, without asking.
        bool endToEnd = false;
        // The unit the locale suggests.
        WeightUnit unit = weightUnitFromLocale();
    };

    struct Callbacks {
        std::function<void()> onFinished = [] {};
        std::function<void()> onPermissionResolved = [] {};
        std::function<void()> onFinishLater = [] {};
        std::function<void()> onCalibrated = [] {};
    };

    static constexpr int holdSeconds = 10;
    static constexpr int slouchSeconds = 5;
    // How long a failed hold's reason stays on screen before the next hold starts.
    static constexpr double retryPauseS = 1.5;

    OnboardingModel(OnboardingStep entry, Dependencies dependencies, QObject* parent = nullptr);
    // The gallery's model: no engine, no camera.
    explicit OnboardingModel(OnboardingStep entry, QObject* parent = nullptr);
    ~OnboardingModel() override;

    void setCallbacks(Callbacks callbacks) { callbacks_ = std::move(callbacks); }
    const Callbacks& callbacks() const { return callbacks_; }
    bool hasGateway() const { return gateway_ != nullptr; }

    // The page.
    OnboardingStep step() const { return flow_.step; }
    void advance();
    void back();

    // Choices.
    WeightUnit unit() const { return unit_; }
    void setUnit(WeightUnit unit);
    bool nudgesOn() const { return nudgesOn_; }
    void setNudgesOn(bool on);
    bool permissionDenied() const { return permissionDenied_; }
    void setPermissionDenied(bool value);

    // The camera page's request: consent, probe, then forward when granted (and still on the camera page).
    void requestCamera();

    // The baseline hold, started when the baseline page comes on screen; nothing while one runs or without an
    // engine. A success reports the calibration and moves on while the baseline page is still shown; a failure
    // shows its reason for the retry pause and then holds again, while the baseline page is still shown.
    void startCalibration();
    // The footer's Cancel: the hold no longer counts here (the engine's window runs on; see startCalibration).
    void cancelCalibration();
    int countdown() const { return hold_.countdown(); }
    bool calibrating() const { return hold_.running(); }
    std::optional<CalibrationFailure> calibrationFailure() const { return hold_.failure(); }

    // The try-it page's slouch capture; nothing while one runs or without an engine.
    void startSlouchCapture();
    int slouchCountdown() const { return slouch_.countdown(); }
    bool slouchCapturing() const { return slouch_.running(); }
    std::optional<CalibrationFailure> slouchFailure() const { return slouch_.failure(); }

    // The camera picture: a page that shows the camera asks for one while none is held; stopPreview() ends it.
    const std::shared_ptr<PreviewSession>& previewSession() const { return previewSession_; }
    void ensurePreview();
    void stopPreview();

    // Live readings of the newest engine update, with the gallery's overrides.
    bool framePresence() const { return framePresence_; }
    bool cameraMissing() const { return cameraMissing_; }
    std::optional<double> liveKg() const { return liveKg_; }
    std::optional<int> liveTilt() const { return liveTilt_; }

    bool fixtureCameraMissing() const { return fixtureCameraMissing_; }
    void setFixtureCameraMissing(bool value);
    std::optional<double> fixtureKg() const { return fixtureKg_; }
    void setFixtureKg(std::optional<double> value);
    std::optional<int> fixtureTilt() const { return fixtureTilt_; }
    void setFixtureTilt(std::optional<int> value);

    // Whether a page shows the live camera.
    static bool showsCamera(OnboardingStep step);

signals:
    void stepChanged();
    void unitChanged();
    void nudgesOnChanged();
    void permissionDeniedChanged();
    void countdownChanged();
    void calibratingChanged();
    void calibrationFailureChanged();
    void slouchCountdownChanged();
    void slouchCapturingChanged();
    void slouchFailureChanged();
    void previewChanged();
    void framePresenceChanged();
    void cameraMissingChanged();
    void liveKgChanged();
    void liveTiltChanged();

private:
    void setStep(OnboardingStep step);
    void finishHold(std::uint64_t generation, std::optional<CalibrationFailure> failure);
    void finishSlouch(std::uint64_t generation, std::optional<CalibrationFailure> failure);
    void refreshReadings();

    OnboardingFlow flow_;
    PostureGateway* gateway_;
    std::unique_ptr<PeekPreviewController> preview_;
    CameraRequest requestAccess_;
    bool endToEnd_;
    Callbacks callbacks_;

    WeightUnit unit_;
    bool nudgesOn_ = false;
    bool permissionDenied_ = false;

    HoldState hold_;
    std::unique_ptr<Timer> retryTimer_;
    HoldState slouch_;

    std::shared_ptr<PreviewSession> previewSession_;

    bool framePresence_ = false;
    bool cameraMissing_ = false;
    std::optional<double> liveKg_;
    std::optional<int> liveTilt_;
    bool fixtureCameraMissing_ = false;
    std::optional<double> fixtureKg_;
    std::optional<int> fixtureTilt_;
};

}  // namespace ostrel
