#pragma once
#include <QImage>
#include <QPainter>
#include <QWidget>

#include "DesignSystem/PreviewFeed.hpp"

namespace ostrel {

class DashedFigureGuide;

// The camera picture of the peek, the onboarding window and the recalibration guide: the feed's newest picture
// filling the widget (aspect kept, cropped at the edges), optionally inside rounded corners. Without a picture it
// shows the placeholder: a dark gradient under the dashed figure guide. It watches the feed only while shown.
class PreviewWidget : public QWidget {
    Q_OBJECT
public:
    // Whether the widget subscribes to the feed by itself while shown, or shows a subscription held elsewhere.
    enum class Subscribing { whileShown, no };

    // `feed` may be null (no camera picture: the placeholder).
    explicit PreviewWidget(PreviewFeed* feed, double cornerRadiusPx = 0, QWidget* parent = nullptr,
                           Subscribing subscribing = Subscribing::whileShown);

    bool showsPicture() const;

    // The part of an image of `imageSize` that fills `box`: the largest centred rectangle of the box's aspect.
    static QRectF aspectFillSource(QSizeF imageSize, QSizeF box);
    // Draws the picture aspect-filled into `box`, or the placeholder's gradient when `picture` is null, inside
    // rounded corners of `cornerRadiusPx`.
    static void paintPreview(QPainter& painter, const QRectF& box, const QImage& picture, double cornerRadiusPx);

protected:
    // Whether frames are flowing to this widget: its own subscription, or the one a subclass shows.
    virtual bool sourceRunning() const;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void pictureChanged();

    PreviewFeed* feed_;
    double cornerRadiusPx_;
    Subscribing subscribing_;
    PreviewFeed::Subscription subscription_;
    DashedFigureGuide* guide_;
};

}  // namespace ostrel
