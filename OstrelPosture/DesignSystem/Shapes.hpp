#pragma once
#include <QPainterPath>
#include <QRectF>

namespace ostrel {

// A capsule: a rounded rectangle whose radius is half its shorter side (half the height of a wide pill).
QPainterPath capsulePath(const QRectF& rect);

// The one shape for "continuous" rounded corners: a rounded rectangle whose radius is clamped to half the shorter
// side, so radiusFull gives a capsule. Every view that asks for continuous corners draws through this.
QPainterPath continuousRoundedPath(const QRectF& rect, double radiusPx);

}  // namespace ostrel
