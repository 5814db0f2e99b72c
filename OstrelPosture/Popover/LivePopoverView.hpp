#pragma once
#include <QPointer>
#include <QWidget>
#include <functional>

#include "DesignSystem/Timer.hpp"
#include "Foundation/Calendar.hpp"
#include "Foundation/Clock.hpp"

namespace ostrel {

class PostureCoordinator;
class PeekPreviewController;
class ContextHintModel;
class PopoverRootView;

// The live popover, made anew by the status item at each opening: a popover root over the coordinator's newest
// update and the recalibration hint, following both while open. Resume and pause until tomorrow go to the
// coordinator; the other actions are the host's. A 1-px outline frames the white page. Opened before the engine
// is there (no coordinator), it shows the starting card until attach() hands it the coordinator.
class LivePopoverView : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        PostureCoordinator* coordinator = nullptr;
        PeekPreviewController* peekPreview = nullptr;
        std::function<void()> onDashboard = [] {};
        std::function<void()> onSettings = [] {};
        std::function<void()> onNotifyMe = [] {};
        std::function<void()> onRecalibrate = [] {};
        std::function<void()> onCameraSettings = [] {};
        ContextHintModel* contextHint = nullptr;
        bool initialNotifyOptedIn = false;
        TimerFactory* timers = &QtTimerFactory::shared();
        const Clock* clock = &SystemClock::shared();
        const Calendar* calendar = &SystemCalendar::shared();
    };

    static constexpr int widthPx = 340;

    explicit LivePopoverView(Inputs inputs, QWidget* parent = nullptr);

    PopoverRootView& root() const { return *root_; }
    // The engine is there: the popover shows and follows the coordinator's newest update and the hint from now on.
    void attach(PostureCoordinator& coordinator, ContextHintModel* hint);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void follow(ContextHintModel* hint);

    Inputs inputs_;
    QPointer<PostureCoordinator> coordinator_;
    PopoverRootView* root_;
    QWidget* outline_;
};

}  // namespace ostrel
