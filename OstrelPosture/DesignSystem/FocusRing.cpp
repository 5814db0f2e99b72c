#include "DesignSystem/FocusRing.hpp"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPainterPathStroker>
#include <QPointer>
#include <QProxyStyle>
#include <QScrollArea>
#include <QScrollBar>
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

// Marks a row of controls and the texts that belong with them.
constexpr const char* rowProperty = "ostrelFocusRow";

// The row `control` lies in, below `host`, or none.
QWidget* rowOf(const QWidget& control, const QWidget& host) {
    for (QWidget* widget = control.parentWidget(); widget && widget != &host; widget = widget->parentWidget())
        if (widget->property(rowProperty).toBool()) return widget;
    return nullptr;
}

// Scrolls `area` as little as it takes to show `rect`, in the coordinates of the area's widget.
void scrollToShow(QScrollArea& area, const QRect& rect) {
    const auto show = [](QScrollBar& bar, int start, int end, int viewPx) {
        if (start < bar.value()) {
            bar.setValue(start);
        } else if (end > bar.value() + viewPx) {
            bar.setValue(end - viewPx);
        }
    };
    show(*area.horizontalScrollBar(), rect.left(), rect.right() + 1, area.viewport()->width());
    show(*area.verticalScrollBar(), rect.top(), rect.bottom() + 1, area.viewport()->height());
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
    connect(&FocusVisible::instance(), &FocusVisible::changed, this, [this] { keyboardUseChanged(); });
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
    scrollIntoView();
    follow();
}

void FocusRing::keyboardUseChanged() {
    if (focused_) scrollIntoView();
    follow();
}

void FocusRing::scrollIntoView() {
    if (!FocusVisible::instance().on()) return;
    QWidget* host = layerHost(control_);
    auto* area = host ? qobject_cast<QScrollArea*>(host->parentWidget()) : nullptr;
    if (!area || !area->widget() || !area->widget()->isAncestorOf(&control_)) return;
    QWidget& content = *area->widget();
    const QRect ringed =
        QRect(control_.mapTo(&content, QPoint()), control_.size()).adjusted(-reachPx, -reachPx, reachPx, reachPx);
    QRect shown = ringed;
    if (const QWidget* row = rowOf(control_, *host)) {
        const QRect whole = QRect(row->mapTo(&content, QPoint()), row->size()) | ringed;
        if (whole.width() <= area->viewport()->width() && whole.height() <= area->viewport()->height()) shown = whole;
    }
    scrollToShow(*area, shown);
}

void FocusRing::markRow(QWidget& row) {
    row.setProperty(rowProperty, true);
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
