/*
 * Builds rounded-rectangle paths; the capsule goes through continuousRoundedPath, so both share
 * one radius clamp.
 */
#include "DesignSystem/Shapes.hpp"

#include <algorithm>

namespace ostrel {

QPainterPath continuousRoundedPath(const QRectF& rect, double radiusPx) {
    // The radius is clamped to between 0 and half the shorter side: 9999 on a 40 x 24 rect gives
    // 12, and negative values give 0.
    const double radius = std::max(0.0, std::min(radiusPx, std::min(rect.width(), rect.height()) / 2.0));
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

QPainterPath capsulePath(const QRectF& rect) {
    return continuousRoundedPath(rect, std::min(rect.width(), rect.height()) / 2.0);
}

}  // namespace ostrel
