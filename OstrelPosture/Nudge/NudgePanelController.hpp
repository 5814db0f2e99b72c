#pragma once
#include <QObject>
#include <functional>

#include "App/Timer.hpp"
#include "Domain/Nudge.hpp"

namespace ostrel {

// Owns the corner card of a nudge and the short unload flash. Made without a window; the four answer callbacks
// do nothing until replaced and may be replaced at any time. (Placeholder: shows nothing yet.)
class NudgePanelController : public QObject {
    Q_OBJECT
public:
    static constexpr double countdownS = 8.0;

    explicit NudgePanelController(TimerFactory& timers = QtTimerFactory::shared(), QObject* parent = nullptr);

    std::function<void()> onNotNow = [] {};
    std::function<void()> onFalseAlarm = [] {};
    std::function<void()> onClosed = [] {};
    std::function<void()> onIgnored = [] {};

    // Replaces any card by the corner card for `kind` and starts its countdown.
    void show(const NudgeKind& kind, bool fixtureAnchor = false, bool initialHovered = false);
    // Replaces any card by the short unload flash for `droppedKg`, which closes by itself.
    void showFlash(double droppedKg, bool fixtureAnchor = false);

private:
    TimerFactory& timers_;
};

}  // namespace ostrel
