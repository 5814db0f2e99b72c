#pragma once
#include <QColor>
#include <QFont>

#include "DesignSystem/OstColor.hpp"

namespace ostrel {

// The few "system" colours of views drawn like the desktop's own notification banners (the nudge card). They are
// fixed light values of the kit, not read from the desktop theme, so the card looks the same everywhere.
struct SystemColor {
    static constexpr QColor windowBackground = colorFromHex("#ececec");
    static constexpr QColor control = colorFromHex("#ffffff");
    static constexpr QColor primary = colorFromHex("#000000", 0.85);
    static constexpr QColor secondary = colorFromHex("#000000", 0.5);
    static constexpr QColor tertiary = colorFromHex("#000000", 0.26);
};

// "The system font": Qt's general font at `sizePx` logical pixels and `weight`.
QFont systemFont(double sizePx, QFont::Weight weight);

}  // namespace ostrel
