/*
 * Checks the pure placement functions for the corner card and the unload flash. Each table row
 * gives a screen set, a size, whether the fixture layout is wanted and, for the flash, the last
 * card rectangle, then compares the rectangle or nullopt that comes back. The expected numbers put
 * cards 14 px in from the right and 12 px below the top of the available area, and fixture layouts
 * 220, 160 into the first screen's full geometry.
 */
#include "Nudge/NudgePlacement.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ostrel {
namespace {

// Full geometry, then available geometry. Its available area starts 27 px down, so a card's top is
// 27 + 12 = 39 and its left is 1440 - 380 - 14 = 1046.
const ScreenArea kLaptop{QRect(0, 0, 1440, 900), QRect(0, 27, 1440, 873)};
// Lies left of and above the origin, so a card on it lands at -1920 + 1920 - 380 - 14 = -394 and
// -200 + 12 = -188.
const ScreenArea kExternal{QRect(-1920, -200, 1920, 1080), QRect(-1920, -200, 1920, 1040)};

TEST(NudgePlacementTest, CardAndFlashOnEveryKindOfScreenSet) {
    const QSize card(380, 96);
    const QSize flash(176, 58);
    // The card's laptop rectangle. A flash placed after it keeps its top and right edge (1426 -
    // 176 = 1250), whatever screens are given.
    const QRect anchor(1046, 39, 380, 96);
    struct Case {
        std::string name;
        ScreenSet screens;
        QSize size;
        bool fixture;
        bool flash;
        std::optional<QRect> lastAnchor;
        std::optional<QRect> expected;
    };
    // The rows read a ScreenSet as primary screen, then first screen. An empty primary falls back
    // to the second entry, and the fixture rows land on that second entry.
    const std::vector<Case> cases{
        {"primary", {kLaptop, kExternal}, card, false, false, {}, QRect(1046, 39, 380, 96)},
        {"first when no primary", {{}, kLaptop}, card, false, false, {}, QRect(1046, 39, 380, 96)},
        {"offset primary", {kExternal, kLaptop}, card, false, false, {}, QRect(-394, -188, 380, 96)},
        {"no screen", {}, card, false, false, {}, std::nullopt},
        {"fixture on the first screen", {kLaptop, kExternal}, card, true, false, {}, QRect(-1700, -40, 380, 96)},
        {"fixture without screens", {}, card, true, false, {}, std::nullopt},
        {"flash before any card", {kLaptop, kLaptop}, flash, false, true, {}, QRect(1250, 39, 176, 58)},
        {"flash after a card", {kExternal, kExternal}, flash, false, true, anchor, QRect(1250, 39, 176, 58)},
        {"flash after a card, no screen", {}, flash, false, true, anchor, QRect(1250, 39, 176, 58)},
        {"flash fixture ignores the card", {kLaptop, kLaptop}, flash, true, true, anchor, QRect(220, 160, 176, 58)},
        {"flash without card or screen", {}, flash, false, true, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QRect> placed = c.flash ? flashPlacement(c.screens, c.size, c.fixture, c.lastAnchor)
                                                    : cardPlacement(c.screens, c.size, c.fixture);
        EXPECT_EQ(placed, c.expected);
    }
}

// Only the height is measured against 40. Below it the whole size, width included, becomes 380 by
// 80.
TEST(NudgePlacementTest, ACardBelowFortyPixelsGetsTheFallbackSize) {
    EXPECT_EQ(cardSize(QSize(380, 39)), QSize(380, 80));
    EXPECT_EQ(cardSize(QSize(380, 40)), QSize(380, 40));
    EXPECT_EQ(cardSize(QSize(200, 12)), QSize(380, 80));
}

}  // namespace
}  // namespace ostrel
