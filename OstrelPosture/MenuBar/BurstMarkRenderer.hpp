#pragma once
#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPainterPath>
#include <QRectF>
#include <array>
#include <optional>
#include <string>

#include "Domain/PostureFrame.hpp"
#include "Domain/Settings.hpp"
#include "MenuBar/MenuBarPresentation.hpp"

namespace ostrel {

// The status item's burst glyph: eight filled ellipses in a 128-unit design square (origin top left, y down),
// and the tray icon: the number alone when there is one, the glyph otherwise.
struct BurstMarkRenderer {
    struct Ellipse {
        double centreX;
        double centreY;
        double radiusX;
        double radiusY;
        double rotationDeg;
    };
    static constexpr double designSize = 128;
    static constexpr std::array<Ellipse, 8> ellipses{{
        {108, 64, 15, 4, 0},
        {20, 64, 15, 4, 0},
        {64, 20, 4, 17, 0},
        {64, 108, 4, 17, 0},
        {96, 32, 17, 4, -45},
        {32, 96, 17, 4, -45},
        {32, 32, 17, 4, 45},
        {96, 96, 17, 4, 45},
    }};
    // The square sizes the tray icon carries; the tray picks the one that fits its panel.
    static constexpr std::array<int, 5> iconSizesPx{16, 22, 24, 32, 48};

    // The zone colour in the colour style; none in the template style, where the tray's text colour is used.
    static std::optional<QColor> tint(PostureState state, IconStyle style);

    // The glyph alone, `sizePx` square on transparency, filled with the tint or black without one.
    static QImage image(int sizePx, const std::optional<QColor>& tint);

    // A number as the tray draws it in a square: its outline in the square's pixels, as large as fits, and where
    // its ink and its decimal point (when it has one) lie.
    struct NumberMark {
        QPainterPath outline;
        QRectF bounds;
        std::optional<QRectF> decimalPoint;
    };
    static NumberMark numberMark(int sizePx, const std::string& numberText);

    // One square of the tray icon: with a number, the number without its unit and nothing else; without one, the
    // glyph. `textColour` fills either in the template style.
    static QImage iconImage(int sizePx, const MenuBarPresentation& presentation, IconStyle style,
                            const QColor& textColour);

    // The tray icon at every size of iconSizesPx.
    static QIcon icon(const MenuBarPresentation& presentation, IconStyle style, const QColor& textColour);

    // The part of a number text drawn in the icon: "8.5 kg" gives "8.5", "42" stays "42".
    static std::string numberWithoutUnit(const std::string& numberText);
};

}  // namespace ostrel
