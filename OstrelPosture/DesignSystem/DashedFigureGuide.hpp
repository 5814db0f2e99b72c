#pragma once
#include <QPainterPath>
#include <QSizeF>
#include <QWidget>

namespace ostrel {

// The dashed head-and-shoulders outline laid over camera previews as a framing guide. It fills the space it is
// given, keeps its proportions at any size, draws nothing but the outline and lets clicks through.
class DashedFigureGuide : public QWidget {
    Q_OBJECT
public:
    explicit DashedFigureGuide(QWidget* parent = nullptr);

    // The head ellipse and the shoulder curve for a guide of `size`; each is dashed from its own start.
    static QPainterPath headPath(QSizeF size);
    static QPainterPath shoulderPath(QSizeF size);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace ostrel
