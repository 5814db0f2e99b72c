#pragma once
#include <QRect>
#include <QSize>
#include <optional>

namespace ostrel {

// A screen's whole area and the part not taken by panels, in Qt's top-left desktop coordinates.
struct ScreenArea {
    QRect full;
    QRect available;
    bool operator==(const ScreenArea&) const = default;
};

// The screens the corner windows are placed on: the primary one and the first of the list, when there are any.
struct ScreenSet {
    std::optional<ScreenArea> primary;
    std::optional<ScreenArea> first;
};

// The desktop's screens now.
ScreenSet currentScreens();

struct NudgePlacement {
    static constexpr int insetRightPx = 14;
    static constexpr int insetTopPx = 12;
    // Screenshot placement: from the first screen's left and top edges.
    static constexpr int fixtureLeftPx = 220;
    static constexpr int fixtureTopPx = 160;
    // A card that asks for less height than this gets the fallback size.
    static constexpr int minFittingHeightPx = 40;
    static constexpr QSize fallbackCardSize{380, 80};
};

// The card's size from the size it asks for.
QSize cardSize(QSize fitting);

// Where the card of `size` goes: its top-right corner 14 px in from the right and 12 px down from the top of the
// primary screen's available area (else the first screen's); with `fixtureAnchor`, 220 px from the first screen's
// left edge and 160 px from its top. Nothing when there is no such screen.
std::optional<QRect> cardPlacement(const ScreenSet& screens, QSize size, bool fixtureAnchor);

// Where the unload flash of `size` goes: as the card's fixture rule with `fixtureAnchor`; otherwise with its
// top-right corner on the last card's (`lastAnchor`), which needs no screen; otherwise by the card's rule.
std::optional<QRect> flashPlacement(const ScreenSet& screens, QSize size, bool fixtureAnchor,
                                    const std::optional<QRect>& lastAnchor);

}  // namespace ostrel
