/*
 * Maps a posture zone to its load colours and scales a colour's opacity.
 */
#include "DesignSystem/OstColor.hpp"

namespace ostrel {

QColor OstColor::load(Zone zone) {
    switch (zone) {
        case Zone::good:
            return loadLow;
        case Zone::watch:
            return loadMid;
        case Zone::heavy:
            return loadHigh;
    }
    // A value outside the three zones falls back to the high colour.
    return loadHigh;
}

QColor OstColor::loadSoft(Zone zone) {
    switch (zone) {
        case Zone::good:
            return loadLowSoft;
        case Zone::watch:
            return loadMidSoft;
        case Zone::heavy:
            break;
    }
    return loadHighSoft;
}

}  // namespace ostrel

namespace ostrel {

QColor withOpacity(QColor colour, double opacity) {
    const double scaled = colour.alphaF() * opacity;
    // For example, alpha 0.65 times 2 is 1.3, which is clamped to 1. A negative factor gives 0.
    colour.setAlphaF(static_cast<float>(scaled < 0.0 ? 0.0 : (scaled > 1.0 ? 1.0 : scaled)));
    return colour;
}

}  // namespace ostrel
