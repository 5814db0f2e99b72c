/*
 * Paints a translucent, sand-coloured, dashed outline of a head and shoulders, rebuilt from the
 * widget's current size on every paint. The static path builders work in fractions of width and
 * height, so the figure stretches with the widget.
 */
#include "DesignSystem/DashedFigureGuide.hpp"

#include <QPainter>
#include <QPen>

#include "DesignSystem/OstColor.hpp"

namespace ostrel {
namespace {

constexpr double kLineWidthPx = 1.5;
constexpr double kDashOnPx = 5;
constexpr double kDashOffPx = 6;

}  // namespace

DashedFigureGuide::DashedFigureGuide(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

QPainterPath DashedFigureGuide::headPath(QSizeF size) {
    const double w = size.width();
    const double h = size.height();
    QPainterPath path;
    // The head is 26% of the width, centred at mid-width, and spans 16% to 58% of the height; at
    // 200×100 that is x 74–126, y 16–58.
    path.addEllipse(QRectF(0.5 * w - 0.13 * w, 0.16 * h, 0.26 * w, 0.42 * h));
    return path;
}

QPainterPath DashedFigureGuide::shoulderPath(QSizeF size) {
    const double w = size.width();
    const double h = size.height();
    QPainterPath path(QPointF(0.22 * w, 0.98 * h));
    // The curve runs from 22% to 78% of the width at 98% of the height. A quadratic's peak only
    // reaches halfway to its control point, so the top sits at 71% of the height.
    path.quadTo(0.5 * w, 0.44 * h, 0.78 * w, 0.98 * h);
    return path;
}

void DashedFigureGuide::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor colour = OstColor::sand50;
    colour.setAlphaF(0.4f);
    // Flat caps keep each dash exactly its pattern length. At width 1.5 the 5 px on and 6 px off
    // become about 3.33 and 4 pen widths.
    QPen pen(colour, kLineWidthPx, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    // Qt counts dashes in pen widths.
    pen.setDashPattern({kDashOnPx / kLineWidthPx, kDashOffPx / kLineWidthPx});
    pen.setDashOffset(0);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QSizeF area(size());
    painter.drawPath(headPath(area));
    painter.drawPath(shoulderPath(area));
}

}  // namespace ostrel
