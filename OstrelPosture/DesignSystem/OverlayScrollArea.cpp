#include "DesignSystem/OverlayScrollArea.hpp"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>

#include "DesignSystem/OstColor.hpp"
#include "Foundation/Numbers.hpp"

namespace ostrel {
namespace {

// Muted at rest so it never competes with the content's text; firmer under the pointer and while dragged.
const QColor restingThumb = withOpacity(OstColor::stone500, 0.45);
const QColor activeThumb = withOpacity(OstColor::stone600, 0.75);

}  // namespace

OverlayScrollIndicator::OverlayScrollIndicator(QScrollBar& bar, QWidget* parent) : QWidget(parent), bar_(bar) {
    setObjectName(QStringLiteral("scrollIndicator"));
    connect(&bar_, &QScrollBar::rangeChanged, this, &OverlayScrollIndicator::followRange);
    connect(&bar_, &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
    followRange();
}

void OverlayScrollIndicator::followRange() {
    setVisible(bar_.maximum() > bar_.minimum());
    update();
}

QRectF OverlayScrollIndicator::thumbRect() const {
    const double rangePx = bar_.maximum() - bar_.minimum();
    const double trackPx = height() - 2 * endGapPx;
    if (rangePx <= 0 || trackPx <= 0) return {};
    // The thumb's share of the track is the view's share of the content.
    const double pagePx = std::max(bar_.pageStep(), 1);
    const double thumbPx =
        std::clamp(trackPx * pagePx / (rangePx + pagePx), std::min<double>(minThumbHeightPx, trackPx), trackPx);
    const double topPx = endGapPx + (trackPx - thumbPx) * (bar_.value() - bar_.minimum()) / rangePx;
    return {(width() - thumbWidthPx) / 2.0, topPx, double(thumbWidthPx), thumbPx};
}

void OverlayScrollIndicator::paintEvent(QPaintEvent*) {
    const QRectF thumb = thumbRect();
    if (thumb.isEmpty()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(hovered_ || grabOffsetPx_ ? activeThumb : restingThumb);
    painter.drawRoundedRect(thumb, thumbWidthPx / 2.0, thumbWidthPx / 2.0);
}

void OverlayScrollIndicator::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    const QRectF thumb = thumbRect();
    const double y = event->position().y();
    if (y >= thumb.top() && y <= thumb.bottom()) {
        grabOffsetPx_ = y - thumb.top();
        update();
    } else {
        // A click on the track pages towards it, as a scroll bar's track does.
        bar_.triggerAction(y < thumb.top() ? QAbstractSlider::SliderPageStepSub : QAbstractSlider::SliderPageStepAdd);
    }
    event->accept();
}

void OverlayScrollIndicator::mouseMoveEvent(QMouseEvent* event) {
    if (!grabOffsetPx_) return QWidget::mouseMoveEvent(event);
    const double travelPx = height() - 2 * endGapPx - thumbRect().height();
    if (travelPx <= 0) return;
    const double share = std::clamp((event->position().y() - *grabOffsetPx_ - endGapPx) / travelPx, 0.0, 1.0);
    const double rangePx = bar_.maximum() - bar_.minimum();
    bar_.setValue(bar_.minimum() + checkedRound<int>(share * rangePx).value_or(0));
    event->accept();
}

void OverlayScrollIndicator::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    if (grabOffsetPx_) {
        grabOffsetPx_.reset();
        update();
    }
    event->accept();
}

void OverlayScrollIndicator::wheelEvent(QWheelEvent* event) {
    // The bar answers the wheel as it does for the area, so the content scrolls alike over the indicator.
    QCoreApplication::sendEvent(&bar_, event);
}

void OverlayScrollIndicator::enterEvent(QEnterEvent*) {
    hovered_ = true;
    update();
}

void OverlayScrollIndicator::leaveEvent(QEvent*) {
    hovered_ = false;
    update();
}

OverlayScrollArea::OverlayScrollArea(QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The area shows no focus, so it is no Tab stop: the controls in it are, and it scrolls to show the one that
    // takes the focus. A click in it still gives it the keys that scroll it.
    setFocusPolicy(Qt::ClickFocus);
    // A child of the area rather than of the viewport, so the content moving inside the viewport never carries it.
    indicator_ = new OverlayScrollIndicator(*verticalScrollBar(), this);
    indicator_->raise();
    viewport()->installEventFilter(this);
    placeIndicator();
}

bool OverlayScrollArea::eventFilter(QObject* watched, QEvent* event) {
    if (watched == viewport() && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
        placeIndicator();
    }
    return QScrollArea::eventFilter(watched, event);
}

void OverlayScrollArea::placeIndicator() {
    const QRect view = viewport()->geometry();
    const QRect strip(view.right() + 1 - OverlayScrollIndicator::widthPx, view.top(), OverlayScrollIndicator::widthPx,
                      view.height());
    indicator_->setGeometry(QStyle::visualRect(layoutDirection(), view, strip));
}

}  // namespace ostrel
