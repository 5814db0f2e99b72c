/*
 * Drives the on/off switch from a single stored value. A click only emits flipRequested with the
 * opposite of on_, and setOn is the one place that value changes. setOn starts a variant
 * animation, and each of its steps writes position_ and repaints. paintEvent draws from position_
 * alone: it blends the track colour and slides the knob, so the picture follows the animation
 * rather than on_. The focus ring is shaped from trackRect, so it stays on the centred track
 * whatever size the widget is given.
 */
#include "DesignSystem/OstSwitch.hpp"

#include <QPainter>

#include "DesignSystem/FocusRing.hpp"
#include "DesignSystem/OstColor.hpp"
#include "DesignSystem/OstMotion.hpp"
#include "DesignSystem/Shapes.hpp"
#include "Foundation/Numbers.hpp"

namespace ostrel {
namespace {

// Blends each RGB channel linearly, so t 0 gives `from`, 1 gives `to` and 0.5 the midpoint;
// fromRgbF is given no alpha, so the result is opaque.
QColor mix(const QColor& from, const QColor& to, double t) {
    return QColor::fromRgbF(static_cast<float>(from.redF() + (to.redF() - from.redF()) * t),
                            static_cast<float>(from.greenF() + (to.greenF() - from.greenF()) * t),
                            static_cast<float>(from.blueF() + (to.blueF() - from.blueF()) * t));
}

}  // namespace

// position_ starts at the end that matches isOn, so the first paint shows the right side with no
// animation.
OstSwitch::OstSwitch(bool isOn, QWidget* parent) : QAbstractButton(parent), on_(isOn), position_(isOn ? 1 : 0) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QStringLiteral("Toggle"));
    // 0.12 s becomes 120 ms for the animation.
    animation_.setDuration(clampedTrunc<int>(OstMotion::fast * 1000));
    animation_.setEasingCurve(QEasingCurve::OutCubic);
    connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        position_ = value.toDouble();
        update();
    });
    // on_ is left alone here; the owner of the value answers with setOn, and only that moves the
    // knob.
    connect(this, &QAbstractButton::clicked, this, [this] { emit flipRequested(!on_); });
    updateAccessibleValue();
    // The ring follows the track, which is the whole switch at its own size.
    FocusRing::attach(
        *this, [this] { return FocusShape(trackRect(), trackHeightPx / 2.0); }, OstColor::ring);
}

QRectF OstSwitch::trackRect() const {
    return {(width() - trackWidthPx) / 2.0, (height() - trackHeightPx) / 2.0, double(trackWidthPx),
            double(trackHeightPx)};
}

void OstSwitch::setOn(bool on) {
    // Without this guard, an owner echoing the same value would restart the slide.
    if (on == on_) return;
    on_ = on;
    updateAccessibleValue();
    // The animation stops before position_ is read as the start, so a reversal mid-slide starts
    // from where the knob stands (for example 0.4 back to 0) and does not jump.
    animation_.stop();
    const double target = on ? 1 : 0;
    if (OstMotion::reduceMotion()) {
        position_ = target;
        update();
        return;
    }
    animation_.setStartValue(position_);
    animation_.setEndValue(target);
    animation_.start();
}

QSize OstSwitch::sizeHint() const {
    return {trackWidthPx, trackHeightPx};
}

void OstSwitch::updateAccessibleValue() {
    setAccessibleDescription(on_ ? QStringLiteral("on") : QStringLiteral("off"));
}

void OstSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = trackRect();
    painter.fillPath(capsulePath(track), mix(OstColor::sand200, OstColor::stone950, position_));
    // 40 - 20 - 2 * 2 = 16 px, so the knob's left edge runs from track.left() + 2 to track.left()
    // + 18.
    const double travel = trackWidthPx - knobSizePx - 2 * knobInsetPx;
    const QRectF knob(track.left() + knobInsetPx + travel * position_, track.top() + knobInsetPx, knobSizePx,
                      knobSizePx);
    // A soft shadow half a pixel below the knob.
    painter.setPen(Qt::NoPen);
    // Alpha 38 of 255, about 15 % black.
    painter.setBrush(QColor(0, 0, 0, 38));
    // The shadow ellipse is 1 px wider and taller than the knob and shifted 0.5 px down, so it
    // peeks out mostly below.
    painter.drawEllipse(knob.translated(0, 0.5).adjusted(-0.5, -0.5, 0.5, 0.5));
    painter.setBrush(OstColor::white);
    painter.drawEllipse(knob);
}

}  // namespace ostrel
