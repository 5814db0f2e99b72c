#include "DesignSystem/FocusRing.hpp"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPathStroker>
#include <QPointer>
#include <QProxyStyle>
#include <QScrollArea>
#include <QStyle>
#include <QWidget>
#include <algorithm>
#include <limits>

#include "DesignSystem/FocusVisible.hpp"
#include "DesignSystem/Shapes.hpp"

namespace ostrel {
namespace {

// The layer's room around the control: the ring's reach and a pixel for its smoothed edge.
constexpr int layerMarginPx = FocusRing::reachPx + 1;

// The application's style without the focus mark it draws itself: a box around a style-sheeted button, a tint over
// its fill, corners beyond its rounding. The ring is the one sign of focus.
class WithoutFocusMark final : public QProxyStyle {
public:
    explicit WithoutFocusMark(const QString& base) : QProxyStyle(base) {}

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element == PE_FrameFocusRect) return;
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    static QStyle& shared() {
        static QPointer<QStyle> style;
        if (!style) {
            style = new WithoutFocusMark(QApplication::style()->name());
            style->setParent(QCoreApplication::instance());
        }
        return *style;
    }
};

// Return or Enter, which act on a button as Space does.
bool isReturn(const QEvent& event) {
    if (event.type() != QEvent::KeyPress && event.type() != QEvent::KeyRelease) return false;
    const int key = static_cast<const QKeyEvent&>(event).key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// Gives `button` Space in the place of `key`, pressed or released as `key` is: the button is down while the key is
// held and acts when it is let go.
void pressSpace(QWidget& button, const QKeyEvent& key) {
    QKeyEvent space(key.type(), Qt::Key_Space, key.modifiers(), QStringLiteral(" "), key.isAutoRepeat());
    QCoreApplication::sendEvent(&button, &space);
}

// Where a control's ring is drawn: the viewport of the scroll area the control scrolls in, else its window.
QWidget* layerHost(const QWidget& control) {
    for (QWidget* widget = control.parentWidget(); widget; widget = widget->parentWidget()) {
        if (widget->isWindow()) return widget;
        auto* area = qobject_cast<QAbstractScrollArea*>(widget->parentWidget());
        if (area && area->viewport() == widget) return widget;
    }
    return nullptr;
}

class RingLayer : public QWidget {
public:
    RingLayer(const FocusRing& ring, QWidget& host) : QWidget(&host), ring_(ring) {
        setObjectName(QStringLiteral("focus-ring"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(layerMarginPx, layerMarginPx);
        ring_.paint(painter);
    }

private:
    const FocusRing& ring_;
};

}  // namespace

FocusRing* FocusRing::attach(QWidget& control, Shape shape, const QColor& colour) {
    delete of(control);
    return new FocusRing(control, std::move(shape), colour);
}

FocusRing* FocusRing::attachRounded(QWidget& control, double radiusPx, const QColor& colour) {
    return attach(
        control, [&control, radiusPx] { return FocusShape(QRectF(control.rect()), radiusPx); }, colour);
}

FocusRing* FocusRing::attachCapsule(QWidget& control, const QColor& colour) {
    // The radius is clamped to half the shorter side.
    return attachRounded(control, std::numeric_limits<double>::infinity(), colour);
}

FocusRing* FocusRing::of(const QWidget& control) {
    return control.findChild<FocusRing*>(QString(), Qt::FindDirectChildrenOnly);
}

FocusRing::FocusRing(QWidget& control, Shape shape, const QColor& colour)
    : QObject(&control), control_(control), shape_(std::move(shape)), colour_(colour) {
    control_.installEventFilter(this);
    // A style sheet keeps drawing through the style beneath it, so this reaches style-sheeted buttons too.
    control_.setStyle(&WithoutFocusMark::shared());
    connect(&FocusVisible::instance(), &FocusVisible::changed, this, [this] { follow(); });
}

FocusRing::~FocusRing() {
    unwatch();
    delete layer_.data();
}

bool FocusRing::showing() const {
    return layer_ && layer_->isVisible();
}

QPainterPath FocusRing::outline() const {
    const FocusShape shape = shape_();
    // The pen's middle runs halfway through the ring, so the ring covers from the gap to the reach.
    const double growPx = gapPx + widthPx / 2;
    const double radiusPx = std::min(shape.radiusPx, std::min(shape.rect.width(), shape.rect.height()) / 2.0);
    return continuousRoundedPath(shape.rect.adjusted(-growPx, -growPx, growPx, growPx), radiusPx + growPx);
}

void FocusRing::paint(QPainter& painter) const {
    const QPainterPath ring = outline();
    const QPainterPath leaveOut = shape_().leaveOut;
    if (!leaveOut.isEmpty()) {
        // What is left out keeps the ring's gap around it too.
        QPainterPathStroker margin;
        margin.setWidth(2 * gapPx);
        QPainterPath kept;
        kept.addRect(ring.boundingRect().adjusted(-reachPx, -reachPx, reachPx, reachPx));
        painter.setClipPath(kept.subtracted(margin.createStroke(leaveOut).united(leaveOut)));
    }
    painter.setPen(QPen(colour_, widthPx));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(ring);
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &control_) {
        switch (event->type()) {
            case QEvent::FocusIn:
                focusIn();
                break;
            case QEvent::FocusOut:
                focusOut();
                break;
            default:
                if (isReturn(*event) && qobject_cast<QAbstractButton*>(&control_)) {
                    pressSpace(control_, static_cast<const QKeyEvent&>(*event));
                    return true;
                }
                break;
        }
    }
    if (!layer_ || !focused_) return false;
    switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ParentChange:
            follow();
            break;
        default:
            break;
    }
    return false;
}

void FocusRing::focusIn() {
    focused_ = true;
    if (!FocusVisible::instance().on()) return follow();
    QWidget* host = layerHost(control_);
    if (auto* area = host ? qobject_cast<QScrollArea*>(host->parentWidget()) : nullptr)
        area->ensureWidgetVisible(&control_, reachPx, reachPx);
    follow();
}

void FocusRing::focusOut() {
    focused_ = false;
    follow();
}

void FocusRing::follow() {
    QWidget* host = focused_ && FocusVisible::instance().on() ? layerHost(control_) : nullptr;
    if (!host || !control_.isVisibleTo(host)) {
        if (layer_) layer_->hide();
        unwatch();
        return;
    }
    if (!layer_) {
        layer_ = new RingLayer(*this, *host);
    } else if (layer_->parentWidget() != host) {
        layer_->setParent(host);
    }
    // Every widget between the control and the layer's host moves the control when it moves.
    unwatch();
    for (QWidget* widget = &control_; widget && widget != host; widget = widget->parentWidget()) {
        if (widget != &control_) widget->installEventFilter(this);
        watched_.emplace_back(widget);
    }
    const QPoint origin = control_.mapTo(host, QPoint(0, 0));
    layer_->setGeometry(
        QRect(origin, control_.size()).adjusted(-layerMarginPx, -layerMarginPx, layerMarginPx, layerMarginPx));
    layer_->show();
    layer_->raise();
    layer_->update();
}

void FocusRing::unwatch() {
    for (const QPointer<QWidget>& widget : watched_)
        if (widget && widget != &control_) widget->removeEventFilter(this);
    watched_.clear();
}

}  // namespace ostrel
