#pragma once
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "Settings/SettingsFile.hpp"

namespace ostrel {

// The one-time note on the tray number: eyebrow, headline, body and "Got it" on a rounded card.
class TeachingCardView : public QWidget {
    Q_OBJECT
public:
    static constexpr int widthPx = 380;
    static constexpr double cornerRadiusPx = 20;
    explicit TeachingCardView(std::function<void()> onDismiss, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

struct TeachingCardPlacement {
    static constexpr int insetRightPx = 16;
    static constexpr int insetTopPx = 12;
    static constexpr int fixtureLeftPx = 200;
    static constexpr int fixtureTopPx = 140;
    // A card that asks for less height than this has not been laid out: it gets the fallback size.
    static constexpr int minFittingHeightPx = 50;
    static constexpr QSize fallbackSize{380, 320};

    // The card's frame in Qt's top-left coordinates: top 12 below the first screen's available area and right
    // edge 16 inside it, or with `fixtureAnchor` at (200, 140) from the first screen's top-left. None without a
    // screen (the window keeps the place it was made with).
    static std::optional<QRect> frame(QSize fitting, const std::optional<QRect>& firstAvailable,
                                      const std::optional<QRect>& firstFull, bool fixtureAnchor);
};

// Shows the teaching card. Every show makes a new frameless window that stays on top, never takes the focus and is
// exactly the card; a card still on screen from an earlier show goes, so there is one card at a time, and the owner
// takes a card still open with it when it goes. "Got it" stores "ostrel.teachingCardShown" = true straight into the
// settings file, then hides and frees the window.
class TeachingCardWindow : public QObject {
    Q_OBJECT
public:
    using SettingsOpener = std::function<std::unique_ptr<SettingsFile>()>;

    explicit TeachingCardWindow(QObject* parent = nullptr);
    explicit TeachingCardWindow(SettingsOpener openSettings, QObject* parent = nullptr);
    ~TeachingCardWindow() override;

    QWidget* window() const { return window_; }

    void show(bool fixtureAnchor = false);

private:
    SettingsOpener openSettings_;
    QPointer<QWidget> window_;
};

}  // namespace ostrel
