/*
 * Paints the feed's newest picture, or the placeholder, and shows the dashed guide exactly when no
 * picture is shown. With Subscribing::whileShown, showEvent subscribes and hideEvent drops the
 * subscription, so frames are copied only while the widget is on screen. pictureChanged runs on
 * the feed's signal and on each show; it re-evaluates showsPicture, toggles the guide and
 * repaints. paintPreview and aspectFillSource are static, so other painters can draw the same
 * look.
 */
#include "DesignSystem/PreviewWidget.hpp"

#include <QLinearGradient>
#include <QPainterPath>

#include "DesignSystem/DashedFigureGuide.hpp"
#include "DesignSystem/OstColor.hpp"
#include "DesignSystem/Shapes.hpp"

namespace ostrel {

PreviewWidget::PreviewWidget(PreviewFeed* feed, double cornerRadiusPx, QWidget* parent, Subscribing subscribing)
    : QWidget(parent),
      feed_(feed),
      cornerRadiusPx_(cornerRadiusPx),
      subscribing_(subscribing),
      guide_(new DashedFigureGuide(this)) {
    // Opaque painting is declared only without rounded corners, since rounded corners leave their
    // outer pixels unpainted.
    setAttribute(Qt::WA_OpaquePaintEvent, cornerRadiusPx_ <= 0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    if (feed_) connect(feed_, &PreviewFeed::pictureChanged, this, &PreviewWidget::pictureChanged);
}

bool PreviewWidget::showsPicture() const {
    // The picture counts only while this widget's source runs, so it never shows a picture that
    // another subscriber keeps alive.
    return sourceRunning() && feed_ && !feed_->latest().isNull();
}

bool PreviewWidget::sourceRunning() const {
    return subscription_.active();
}

QRectF PreviewWidget::aspectFillSource(QSizeF imageSize, QSizeF box) {
    if (imageSize.isEmpty() || box.isEmpty()) return {};
    QSizeF source = box;
    // Scales the box's shape to fit inside the image: for a 1280 x 720 image and a 400 x 400 box
    // the source is 720 x 720, at x 280.
    source.scale(imageSize, Qt::KeepAspectRatio);
    return {QPointF((imageSize.width() - source.width()) / 2.0, (imageSize.height() - source.height()) / 2.0), source};
}

void PreviewWidget::paintPreview(QPainter& painter, const QRectF& box, const QImage& picture, double cornerRadiusPx) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The clip applies to both the picture and the gradient, so each gets the rounded corners.
    if (cornerRadiusPx > 0) painter.setClipPath(continuousRoundedPath(box, cornerRadiusPx));
    if (!picture.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(box, picture, aspectFillSource(QSizeF(picture.size()), box.size()));
    } else {
        QLinearGradient gradient(box.topLeft(), box.bottomLeft());
        gradient.setColorAt(0, OstColor::stone950);
        gradient.setColorAt(1, QColor::fromRgbF(0.08f, 0.13f, 0.10f));
        painter.fillRect(box, gradient);
    }
    painter.restore();
}

void PreviewWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintPreview(painter, QRectF(rect()), showsPicture() ? feed_->latest() : QImage(), cornerRadiusPx_);
}

void PreviewWidget::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The active check keeps a second show from adding a second subscription.
    if (feed_ && subscribing_ == Subscribing::whileShown && !subscription_.active()) {
        subscription_ = feed_->subscribe();
    }
    // Showing may have just changed sourceRunning, so the guide and the paint are refreshed.
    pictureChanged();
}

void PreviewWidget::hideEvent(QHideEvent* event) {
    // If this was the last subscription, the feed drops its picture and pictureChanged brings the
    // guide back.
    subscription_.reset();
    QWidget::hideEvent(event);
}

void PreviewWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The guide overlays the whole widget and follows its size.
    guide_->setGeometry(rect());
}

void PreviewWidget::pictureChanged() {
    guide_->setVisible(!showsPicture());
    update();
}

}  // namespace ostrel
