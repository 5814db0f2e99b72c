#include "DesignSystem/Shadow.hpp"

#include <QGraphicsDropShadowEffect>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include "DesignSystem/OstColor.hpp"

namespace ostrel {
namespace {

// The design's radius is the spread of the blur; Qt's blur radius covers the same visible spread at twice the value.
constexpr double kQtBlurPerRadius = 2.0;

}  // namespace

void applyShadow(QWidget& widget, const ShadowStyle& style) {
    auto* effect = new QGraphicsDropShadowEffect(&widget);
    effect->setColor(withOpacity(style.colour, style.opacity));
    effect->setBlurRadius(style.radiusPx * kQtBlurPerRadius);
    effect->setOffset(style.offsetPx);
    widget.setGraphicsEffect(effect);
}

double shadowMarginPx(const ShadowStyle& style) {
    return style.radiusPx + std::max(std::abs(style.offsetPx.x()), std::abs(style.offsetPx.y()));
}

}  // namespace ostrel
