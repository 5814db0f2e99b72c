#pragma once
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "DesignSystem/Timer.hpp"
#include "Engine/Devices/CaptureBackend.hpp"
#include "Foundation/Executor.hpp"
#include "Onboarding/OnboardingStep.hpp"

namespace ostrel {

class AppSettings;
class CameraConsent;
class OnboardingModel;
class PeekPreviewController;
class PostureGateway;

// What the onboarding needs of the application besides the engine.
struct OnboardingInputs {
    // The shared camera picture controller; the onboarding keeps its own over the same feed. None: no picture.
    PeekPreviewController* preview = nullptr;
    // Where the camera page records the user's consent, and the worker that probes the camera nodes. Without
    // them the request answers "refused".
    CameraConsent* consent = nullptr;
    Executor* worker = nullptr;
    std::shared_ptr<CaptureBackend> backend{};  // V4L2 when none
    TimerFactory* timers = nullptr;  // Qt's when none
    // End-to-end mode; read from the environment when not given.
    std::optional<bool> endToEnd{};
};

// Owns the onboarding window; `window()` is present from `show` until the user finishes or leaves for later. The
// window's close button only hides it, model and all, so the shell's reopen brings it back as it was.
class OnboardingWindowController : public QObject {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void()> onFinished = [] {};
        std::function<void()> onPermissionResolved = [] {};
        std::function<void()> onCalibrated = [] {};
    };

    using Inputs = OnboardingInputs;

    explicit OnboardingWindowController(QObject* parent = nullptr);
    ~OnboardingWindowController() override;

    QWidget* window() const { return window_; }
    OnboardingModel* model() const;

    // Builds the onboarding at `entry` over the engine and shows its window, writing one line to standard error:
    // "OSTREL_ONBOARDING: shown entry=<step> frame=(620.0, 540.0)". The footer stores the user's choices through
    // `settings`, which must outlive the window. The callbacks run on the GUI thread: when the flow completes
    // (before the window closes), when the camera question is answered, after a successful baseline.
    void show(OnboardingStep entry, PostureGateway& gateway, AppSettings& settings, Callbacks callbacks,
              Inputs inputs = {});

    // The onboarding window over `model`, which it takes: the view hosted in a decorated 620 x 540 window titled
    // "Ostrel Posture", on top, shown and activated; centred, or at the screenshot place with `fixtureAnchor`. A popup
    // the user has open stays open above it, and the window is activated once that popup has closed. The footer
    // stores through `settings`. Nobody owns the window: the caller keeps it.
    static QWidget* openWindow(std::unique_ptr<OnboardingModel> model, AppSettings& settings,
                               bool fixtureAnchor = false);

    // The diagnostic line for a window of `size` opened at `entry`.
    static std::string shownLine(OnboardingStep entry, QSize size);

private:
    void closeWindow();

    QPointer<QWidget> window_;
};

}  // namespace ostrel
