/*
 * Implements the pill-shaped text buttons. One base class sizes itself to its label, accepts
 * presses only inside the capsule, and paints fill and label from a style; the two subclasses only
 * choose a style. The capsule is computed from the current size on every use, so layout, hit
 * testing, painting and the focus ring all agree on one shape.
 */
#include "DesignSystem/OstButtons.hpp"

#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <cmath>

#include "DesignSystem/FocusRing.hpp"
#include "DesignSystem/OstColor.hpp"
#include "DesignSystem/OstFont.hpp"
#include "DesignSystem/Shapes.hpp"
#include "DesignSystem/StyledLabel.hpp"
#include "Foundation/Numbers.hpp"

namespace ostrel {

OstPillButton::OstPillButton(const QString& text, const PillButtonStyle& style, QWidget* parent)
    : QAbstractButton(parent), style_(style) {
    setText(text);
    setFont(OstFont::sans(13, QFont::DemiBold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The lambda recomputes the shape each time it is asked. Its radius of half the height gives
    // fully rounded ends.
    FocusRing::attach(
        *this, [this] { return FocusShape(pillPath().boundingRect(), heightPx / 2); }, OstColor::ring);
}

QSize OstPillButton::sizeHint() const {
    // For example, a label 60 px wide with an inset of 20 gives 100, so the hint is 100 by 36.
    const double widthPx = QFontMetricsF(font()).horizontalAdvance(text()) + 2 * style_.insetPx;
    return {clampedTrunc<int>(std::ceil(widthPx)), clampedTrunc<int>(heightPx)};
}

QSize OstPillButton::minimumSizeHint() const {
    // Keeping the minimum equal to the hint stops layouts from squeezing the button below its
    // label's width.
    return sizeHint();
}

QPainterPath OstPillButton::pillPath() const {
    // A widget taller than 36 px keeps the pill centred; a height of 48 puts its top at y = 6.
    return capsulePath(QRectF(0, (height() - heightPx) / 2.0, width(), heightPx));
}

bool OstPillButton::hitButton(const QPoint& pos) const {
    return pillPath().contains(QPointF(pos));
}

void OstPillButton::paintEvent(QPaintEvent*) {
    const bool pressed = isDown();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (!isEnabled()) {
        // Only an opacity effect set on this button itself counts.
        if (!qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect())) painter.setOpacity(disabledOpacity);
    } else if (pressed) {
        painter.setOpacity(style_.opacityPressed);
    }
    const QColor fill = pressed ? style_.fillPressed : style_.fill;
    const QPainterPath pill = pillPath();
    // A fully transparent fill is skipped, so a released ghost button draws only its text.
    if (fill.alpha() > 0) painter.fillPath(pill, fill);
    painter.setPen(pressed ? style_.foregroundPressed : style_.foreground);
    painter.setFont(font());
    // The text is centred in the pill's bounds, not in the whole widget.
    drawTextLine(painter, pill.boundingRect(), Qt::AlignCenter, text());
}

OstPrimaryButton::OstPrimaryButton(const QString& text, QWidget* parent)
    : OstPillButton(text,
                    PillButtonStyle{.insetPx = 20,
                                    .fill = OstColor::stone950,
                                    .fillPressed = OstColor::stone800,
                                    .foreground = OstColor::sand50,
                                    .foregroundPressed = OstColor::sand50,
                                    .opacityPressed = 0.95},
                    parent) {}

OstGhostButton::OstGhostButton(const QString& text, QWidget* parent)
    : OstPillButton(text,
                    PillButtonStyle{.insetPx = 16,
                                    .fill = Qt::transparent,
                                    .fillPressed = OstColor::surfaceInset,
                                    .foreground = OstColor::stone500,
                                    .foregroundPressed = OstColor::stone700,
                                    .opacityPressed = 1.0},
                    parent) {}

}  // namespace ostrel
