/*
 * Draws a fixed square as one antialiased filled circle with no outline.
 */
#include "DesignSystem/ColourDot.hpp"

#include <QPainter>

namespace ostrel {

ColourDot::ColourDot(const QColor& colour, int sizePx, QWidget* parent) : QWidget(parent), colour_(colour) {
    setFixedSize(sizePx, sizePx);
}

void ColourDot::setColour(const QColor& colour) {
    // Setting the colour it already has returns early and skips a needless repaint.
    if (colour_ == colour) return;
    colour_ = colour;
    update();
}

void ColourDot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour_);
    painter.drawEllipse(QRectF(rect()));
}

}  // namespace ostrel
