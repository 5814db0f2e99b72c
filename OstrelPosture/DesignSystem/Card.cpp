/*
 * Paints rounded surfaces and builds card widgets on them. paintSurface fills a
 * continuous-cornered path and can stroke it inside the edge. Card keeps a SurfaceStyle and a
 * zero-spacing vertical column inset by its padding, and repaints itself through paintSurface.
 * Capsule fixes the radius to OstSpacing::radiusFull with a 1-px stroke.
 */
#include "DesignSystem/Card.hpp"

#include <QPainterPath>
#include <QVBoxLayout>

#include "DesignSystem/Shapes.hpp"

namespace ostrel {

void paintSurface(QPainter& painter, const QRectF& rect, const SurfaceStyle& surface) {
    // Saving and restoring keeps the antialiasing hint, pen and brush set here out of the caller's
    // painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(continuousRoundedPath(rect, surface.radiusPx), surface.fill);
    if (surface.stroke && surface.strokeWidthPx > 0) {
        // Inside the edge: the pen's centre line runs half a width in, on a radius shrunk to match.
        const double half = surface.strokeWidthPx / 2.0;
        painter.setPen(QPen(*surface.stroke, surface.strokeWidthPx));
        painter.setBrush(Qt::NoBrush);
        // For example, a 2 px stroke on a 12 px radius strokes a path inset 1 px with radius 11,
        // so the pen's outer edge lands on the fill's edge.
        painter.drawPath(continuousRoundedPath(rect.adjusted(half, half, -half, -half), surface.radiusPx - half));
    }
    painter.restore();
}

Card::Card(const SurfaceStyle& surface, const QMargins& padding, QWidget* parent)
    : QWidget(parent), surface_(surface), content_(new QVBoxLayout(this)) {
    content_->setContentsMargins(padding);
    content_->setSpacing(0);
}

QWidget* Card::add(QWidget* widget) {
    content_->addWidget(widget);
    return widget;
}

void Card::setSurface(const SurfaceStyle& surface) {
    // Only the look changes; the padding set on the column at construction stays as it was.
    surface_ = surface;
    update();
}

void Card::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintSurface(painter, QRectF(rect()), surface_);
}

Capsule::Capsule(QColor fill, std::optional<QColor> stroke, const QMargins& padding, QWidget* parent)
    : Card(SurfaceStyle{.fill = fill, .stroke = stroke, .strokeWidthPx = 1, .radiusPx = OstSpacing::radiusFull},
           padding, parent) {}

}  // namespace ostrel
