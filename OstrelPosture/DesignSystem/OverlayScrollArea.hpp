#pragma once
#include <QScrollArea>
#include <optional>

class QScrollBar;

namespace ostrel {

// The slim indicator an OverlayScrollArea lays over its content. It keeps no position of its own: it draws where
// the area's hidden vertical bar stands, and dragging its thumb, clicking its track or turning the wheel over it
// moves that bar. It shows while the bar has somewhere to go, that is while the content is taller than the view.
class OverlayScrollIndicator : public QWidget {
    Q_OBJECT
public:
    // The strip it takes over the content's trailing edge, and the rounded thumb centred in it.
    static constexpr int widthPx = 12;
    static constexpr int thumbWidthPx = 6;
    // The thumb stops this far from the strip's top and bottom.
    static constexpr int endGapPx = 3;
    static constexpr int minThumbHeightPx = 28;

    OverlayScrollIndicator(QScrollBar& bar, QWidget* parent);

    // The thumb in the indicator's own coordinates; empty while there is nothing to scroll.
    QRectF thumbRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void followRange();

    QScrollBar& bar_;
    // How far below the thumb's top the pointer holds it, while it drags the thumb.
    std::optional<double> grabOffsetPx_;
    bool hovered_ = false;
};

// A vertical scroll area whose indicator takes no layout width: the area's own bars are off (the vertical one still
// holds the range and the position, so the wheel, the keyboard and every scroll call work as in any scroll area),
// and an OverlayScrollIndicator, named "scrollIndicator", lies over the viewport's trailing edge. Content padded on
// its trailing side by more than the indicator's width keeps the same width and never lies under the indicator,
// whether it scrolls or not. Frameless; the content widget is resized to the viewport's width.
class OverlayScrollArea : public QScrollArea {
    Q_OBJECT
public:
    explicit OverlayScrollArea(QWidget* parent = nullptr);

    OverlayScrollIndicator* indicator() const { return indicator_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeIndicator();

    OverlayScrollIndicator* indicator_ = nullptr;
};

}  // namespace ostrel
