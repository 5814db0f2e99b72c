#pragma once
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "Onboarding/OnboardingStep.hpp"

namespace ostrel {

class PostureCoordinator;

// Owns the onboarding window; `window()` is present while it is open. (Placeholder: an empty window of the
// onboarding's size; the callbacks are kept for the flow that calls them.)
class OnboardingWindowController : public QObject {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void()> onFinished = [] {};
        std::function<void()> onPermissionResolved = [] {};
        std::function<void()> onCalibrated = [] {};
    };

    explicit OnboardingWindowController(QObject* parent = nullptr);

    QWidget* window() const { return window_; }

    // Builds the onboarding at `entry` over the coordinator and shows its window. The callbacks run on the GUI
    // thread: when the flow completes, when the camera question is answered, after a successful baseline.
    void show(OnboardingStep entry, PostureCoordinator& coordinator, Callbacks callbacks);

private:
    QPointer<QWidget> window_;
    Callbacks callbacks_;
};

}  // namespace ostrel
