#pragma once
#include <QColor>
#include <QPointF>

class QWidget;

namespace ostrel {

// A soft shadow under a view: its colour at an opacity, a blur radius and an offset, in logical pixels.
struct ShadowStyle {
    QColor colour = Qt::black;
    double opacity = 0;
    double radiusPx = 0;
    QPointF offsetPx{};
};

// Gives `widget` the shadow (replacing any effect it had). The shadow falls outside the widget: whoever places it
// leaves room around it (shadowMarginPx).
void applyShadow(QWidget& widget, const ShadowStyle& style);

// The room a shadow needs beyond its widget's edges on the side it spreads furthest.
double shadowMarginPx(const ShadowStyle& style);

}  // namespace ostrel
