#pragma once
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "DesignSystem/Timer.hpp"
#include "Domain/Nudge.hpp"
#include "Nudge/L2BannerView.hpp"
#include "Nudge/NudgePanelTimer.hpp"
#include "Nudge/NudgePlacement.hpp"

namespace ostrel {

class L2BannerView;

// Owns the one floating corner window of level-L2 nudges: the card with its 8 s countdown (held while the pointer
// is over it), or the short unload flash. Made without a window; the four answer callbacks do nothing until
// replaced and may be replaced at any time (a card reads them when it is answered). It keeps no nudge state and
// reports only through the callbacks.
//
// An answered or replaced card never reports again, and a card shown soon after a flash outlives the flash.
class NudgePanelController : public QObject {
    Q_OBJECT
public:
    static constexpr double countdownS = 8.0;
    static constexpr double flashS = 1.5;

    explicit NudgePanelController(TimerFactory& timers = QtTimerFactory::shared(), QObject* parent = nullptr);
    // Places its windows on the screens `screens` answers (the desktop's own: currentScreens).
    NudgePanelController(TimerFactory& timers, std::function<ScreenSet()> screens, QObject* parent = nullptr);
    ~NudgePanelController() override;

    std::function<void()> onNotNow = [] {};
    std::function<void()> onFalseAlarm = [] {};
    std::function<void()> onClosed = [] {};
    std::function<void()> onIgnored = [] {};

    // Replaces any window by the corner card for `kind` and starts its countdown; `fixtureAnchor` places it for
    // screenshots, `initialHovered` gives it the hovered look (without holding the countdown).
    void show(const NudgeKind& kind, bool fixtureAnchor = false, bool initialHovered = false);
    // Replaces any window by the unload flash for `droppedKg` ("Unloaded 9 kg ✓", always in kilograms), which
    // closes itself after 1.5 s.
    void showFlash(double droppedKg, bool fixtureAnchor = false);
    // Stops the card's countdown and closes the open window, if any.
    void dismiss();

    // The window shown now (card or flash), or null.
    QWidget* panel() const { return panel_.data(); }
    // The card shown now, or null.
    L2BannerView* card() const { return card_.data(); }
    // The last card's rectangle on the desktop when it was placed (its window's); none until the first card.
    std::optional<QRect> lastAnchor() const { return lastAnchor_; }
    const NudgePanelTimer& timer() const { return timer_; }
    bool flashCounting() const { return flashKeepAlive_ && flashKeepAlive_->isRunning(); }

private:
    void present(QWidget* window);
    // A callback of the card now shown; a card that is no longer shown reports nothing.
    std::function<void()> answer(std::uint64_t card, std::function<void()> NudgePanelController::*callback);
    bool isShown(std::uint64_t card) const;

    TimerFactory& timers_;
    std::function<ScreenSet()> screens_;
    QPointer<QWidget> panel_;
    QPointer<L2BannerView> card_;
    std::uint64_t cardSerial_ = 0;
    std::uint64_t shownCard_ = 0;  // the serial of the card shown now; 0 when none
    NudgePanelTimer timer_;
    std::optional<QRect> lastAnchor_;
    std::unique_ptr<NudgePanelTimer> flashKeepAlive_;
};

}  // namespace ostrel
