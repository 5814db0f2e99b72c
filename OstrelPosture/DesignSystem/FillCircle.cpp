/*
 * Draws the fill gauge and exposes it to assistive technology. The first constructor call installs
 * an accessibility factory that wraps each FillCircle in one Indicator element, named by its label
 * and valued by its figure and caption. setInputs replaces the whole Inputs, asks the layout to
 * re-measure, then repaints. sizeHint and paintEvent both derive their geometry from sizePx and
 * the label font, placing the disc top-centred with the label below it.
 */
#include "DesignSystem/FillCircle.hpp"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <mutex>

#include "DesignSystem/OstColor.hpp"
#include "DesignSystem/OstFont.hpp"
#include "Foundation/Numbers.hpp"

namespace ostrel {
namespace {

// The gauge as assistive technology sees it: one element, the label as its name and the figure as its value.
class FillCircleAccessible final : public QAccessibleWidget {
public:
    explicit FillCircleAccessible(FillCircle* gauge) : QAccessibleWidget(gauge, QAccessible::Indicator) {}
    QString text(QAccessible::Text t) const override {
        // The factory builds this only for objects whose class is ostrel::FillCircle, so the
        // widget is one.
        const auto* gauge = static_cast<const FillCircle*>(widget());
        switch (t) {
            case QAccessible::Name:
                return gauge->inputs().label;
            case QAccessible::Value:
                return gauge->accessibleValue();
            default:
                return QAccessibleWidget::text(t);
        }
    }
    // The figure, caption and label are painted text, not child widgets, so they reach assistive
    // technology only through this element's name and value.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
};

QAccessibleInterface* fillCircleAccessible(const QString& className, QObject* object) {
    // Returning nullptr leaves every other class to the remaining factories.
    if (className == QLatin1String("ostrel::FillCircle") && object && object->isWidgetType()) {
        return new FillCircleAccessible(static_cast<FillCircle*>(object));
    }
    return nullptr;
}

}  // namespace

FillCircle::FillCircle(Inputs inputs, QWidget* parent) : QWidget(parent), inputs_(std::move(inputs)) {
    static std::once_flag registered;
    // call_once installs the factory once, however many gauges are constructed.
    std::call_once(registered, [] { QAccessible::installFactory(fillCircleAccessible); });
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TranslucentBackground);
}

void FillCircle::setInputs(Inputs inputs) {
    inputs_ = std::move(inputs);
    // A new sizePx or label changes sizeHint, so the layout must re-measure before the repaint.
    updateGeometry();
    update();
}

double FillCircle::fillFraction(double value) {
    // NaN fails every comparison, so it is tested explicitly: -0.2 gives 0, 1.4 gives 1, NaN gives
    // 0.
    if (std::isnan(value) || value < 0) return 0;
    return std::min(value, 1.0);
}

QFont FillCircle::figureFont() const {
    // The figure is 30% of the disc, tracked tighter by 2% of that size; a 76 px disc gives 22.8
    // px text tightened by about 0.46 px.
    const double sizePx = inputs_.sizePx * 0.3;
    return OstFont::tracked(OstFont::sans(sizePx, QFont::ExtraBold), -0.02 * sizePx);
}

QFont FillCircle::captionFont() const {
    // The caption is 12% of the disc but never below 9 px: a 76 px disc gives 9.12, a 60 px disc
    // gives 9.
    return OstFont::sans(std::max(inputs_.sizePx * 0.12, 9.0), QFont::DemiBold);
}

QFont FillCircle::labelFont() {
    return OstFont::sans(12.5, QFont::DemiBold);
}

QString FillCircle::accessibleValue() const {
    return inputs_.sub ? inputs_.center + QLatin1Char(' ') + *inputs_.sub : inputs_.center;
}

QSize FillCircle::sizeHint() const {
    const QFontMetricsF label(labelFont());
    // The width is the wider of the disc and the label, so a long label widens the widget instead
    // of being cut. Ceiling before truncation rounds fractional pixels up.
    const double width = std::max(inputs_.sizePx, label.horizontalAdvance(inputs_.label));
    const double height = inputs_.sizePx + labelGapPx + label.height();
    return {clampedTrunc<int>(std::ceil(width)), clampedTrunc<int>(std::ceil(height))};
}

QRectF FillCircle::discRect() const {
    // The disc is top-aligned and centred across the width, which exceeds sizePx when the label is
    // wider.
    return {(width() - inputs_.sizePx) / 2.0, 0, inputs_.sizePx, inputs_.sizePx};
}

void FillCircle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF disc = discRect();
    QPainterPath circle;
    circle.addEllipse(disc);

    // Track, then the level: a rectangle up from the bottom, cut by the circle, so its top is a flat chord.
    painter.fillPath(circle, OstColor::sand100);
    // A value of 0.25 on a 76 px disc gives a 19 px band from the bottom; clipping to the circle
    // trims its corners.
    const double fillHeight = fillFraction(inputs_.value) * disc.height();
    if (fillHeight > 0) {
        painter.save();
        painter.setClipPath(circle);
        painter.fillRect(QRectF(disc.left(), disc.bottom() - fillHeight, disc.width(), fillHeight), inputs_.color);
        painter.restore();
    }

    // Figure and caption, stacked without spacing and centred in the disc.
    const QFontMetricsF figure(figureFont());
    const std::optional<QFontMetricsF> caption =
        inputs_.sub ? std::optional<QFontMetricsF>(QFontMetricsF(captionFont())) : std::nullopt;
    // Each line's baseline is its top plus its ascent, and the stacked block's midpoint is placed
    // at the disc's centre.
    const double blockHeight = figure.height() + (caption ? caption->height() : 0.0);
    double top = disc.center().y() - blockHeight / 2.0;
    painter.setFont(figureFont());
    painter.setPen(OstColor::stone950);
    painter.drawText(QPointF(disc.center().x() - figure.horizontalAdvance(inputs_.center) / 2.0, top + figure.ascent()),
                     inputs_.center);
    if (caption) {
        // The caption starts directly under the figure's full line height.
        top += figure.height();
        painter.setFont(captionFont());
        painter.setPen(OstColor::stone600);
        painter.drawText(
            QPointF(disc.center().x() - caption->horizontalAdvance(*inputs_.sub) / 2.0, top + caption->ascent()),
            *inputs_.sub);
    }

    // The label under the disc, never cut.
    const QFontMetricsF label(labelFont());
    painter.setFont(labelFont());
    painter.setPen(OstColor::textMuted);
    painter.drawText(
        QPointF((width() - label.horizontalAdvance(inputs_.label)) / 2.0, disc.bottom() + labelGapPx + label.ascent()),
        inputs_.label);
}

}  // namespace ostrel
