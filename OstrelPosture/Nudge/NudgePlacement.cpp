/*
 * Works out where the corner windows go. currentScreens records the primary screen and the first
 * screen in the list, and the placement functions turn one of them into a rectangle anchored by
 * its top-right corner, or give none when no screen is known.
 */
#include "Nudge/NudgePlacement.hpp"

#include <QGuiApplication>
#include <QScreen>

namespace ostrel {
namespace {

ScreenArea areaOf(const QScreen& screen) {
    return {screen.geometry(), screen.availableGeometry()};
}

QRect topRightAt(QPoint topRight, QSize size) {
    // Example: top-right (1906, 12) with size 380×80 gives a rectangle whose left edge is at x
    // 1526.
    return {QPoint(topRight.x() - size.width(), topRight.y()), size};
}

}  // namespace

ScreenSet currentScreens() {
    ScreenSet set;
    if (const QScreen* primary = QGuiApplication::primaryScreen()) set.primary = areaOf(*primary);
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (!screens.isEmpty() && screens.front()) set.first = areaOf(*screens.front());
    return set;
}

QSize cardSize(QSize fitting) {
    // Example: a fitting height of 30 gives 380×80; a height of 40 or more keeps the size that was
    // asked for.
    return fitting.height() < NudgePlacement::minFittingHeightPx ? NudgePlacement::fallbackCardSize : fitting;
}

std::optional<QRect> cardPlacement(const ScreenSet& screens, QSize size, bool fixtureAnchor) {
    if (fixtureAnchor) {
        if (!screens.first) return std::nullopt;
        const QRect full = screens.first->full;
        return QRect(QPoint(full.x() + NudgePlacement::fixtureLeftPx, full.y() + NudgePlacement::fixtureTopPx), size);
    }
    const std::optional<ScreenArea>& screen = screens.primary ? screens.primary : screens.first;
    if (!screen) return std::nullopt;
    const QRect area = screen->available;
    // Example: an available area starting at x 0 and y 0 with width 1920 puts the card's top-right
    // corner at (1906, 12).
    return topRightAt(
        QPoint(area.x() + area.width() - NudgePlacement::insetRightPx, area.y() + NudgePlacement::insetTopPx), size);
}

std::optional<QRect> flashPlacement(const ScreenSet& screens, QSize size, bool fixtureAnchor,
                                    const std::optional<QRect>& lastAnchor) {
    if (!fixtureAnchor && lastAnchor) {
        // Uses the last card's x + width as the right edge, so a narrower flash still lines up
        // with the card's top-right corner.
        return topRightAt(QPoint(lastAnchor->x() + lastAnchor->width(), lastAnchor->y()), size);
    }
    return cardPlacement(screens, size, fixtureAnchor);
}

}  // namespace ostrel
