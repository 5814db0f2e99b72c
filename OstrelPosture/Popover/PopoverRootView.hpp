#pragma once
#include <QWidget>
#include <functional>
#include <optional>

#include "DesignSystem/Timer.hpp"
#include "Domain/Calibration.hpp"
#include "Engine/EngineUpdate.hpp"
#include "Foundation/Calendar.hpp"
#include "Foundation/Clock.hpp"
#include "Popover/PopoverRoute.hpp"

namespace ostrel {

class PeekPreviewController;
class CameraPeekView;
class FakeDoorView;

// The popover's view tree: one page at a time (main, camera peek, coming-soon), 340 px wide and as tall as the
// page. It owns the two pieces of view state, the route and the opt-in flag, which last as long as this object: a
// new opening builds a new one. A new update refreshes the open page in place; only a change of face or page
// replaces widgets. The peek page's camera picture is asked for once per visit and ended when the visit ends.
class PopoverRootView : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        EngineUpdate update{};
        PeekPreviewController* peekPreview = nullptr;
        PopoverRoute initialRoute = PopoverRoute::main;
        std::function<void()> onResume = [] {};
        std::function<void()> onPauseTomorrow = [] {};
        std::function<void()> onDashboard = [] {};
        std::function<void()> onSettings = [] {};
        std::function<void()> onNotifyMe = [] {};
        std::function<void()> onRecalibrate = [] {};
        // Settings on the tab where the camera is chosen.
        std::function<void()> onCameraSettings = [] {};
        std::optional<ContextMismatch> hint{};
        bool initialNotifyOptedIn = false;
        // The engine is still being made: the main page shows the starting card until the first apply().
        bool starting = false;
        // Time for the peek's auto-close and the countdown line, and local time for the pause line.
        TimerFactory* timers = &QtTimerFactory::shared();
        const Clock* clock = &SystemClock::shared();
        const Calendar* calendar = &SystemCalendar::shared();
    };

    static constexpr int widthPx = 340;

    explicit PopoverRootView(Inputs inputs, QWidget* parent = nullptr);
    ~PopoverRootView() override;

    // The screenshot fixtures' popover: the canned update opened on `route`, with no camera picture, no hint and
    // actions that do nothing. Matches the status item's fixture content factories.
    static QWidget* fixture(QWidget* parent, const EngineUpdate& update, PopoverRoute route);
    static QWidget* fixturePeek(QWidget* parent, const EngineUpdate& update);

    // The update to show; the first one also ends the starting card.
    void apply(const EngineUpdate& update);
    void setHint(std::optional<ContextMismatch> hint);
    bool starting() const { return inputs_.starting; }

    const EngineUpdate& update() const { return inputs_.update; }
    PopoverRoute route() const { return route_; }
    bool notifyOptedIn() const { return notifyOptedIn_; }
    // The page shown now.
    QWidget* page() const { return page_; }
    CameraPeekView* peekPage() const;
    FakeDoorView* fakeDoorPage() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    // The page or its face changed; hosts re-fit to the new height.
    void pageChanged();

private:
    class MainPage;
    void go(PopoverRoute route);
    void tearDownPage();
    void endPeekVisit();
    void leavePeek();

    Inputs inputs_;
    PopoverRoute route_;
    bool notifyOptedIn_;
    QWidget* page_ = nullptr;
    MainPage* mainPage_ = nullptr;
};

}  // namespace ostrel
