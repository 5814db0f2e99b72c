#pragma once
#include <QColor>
#include <QWidget>

namespace ostrel {

// A filled circle of one colour (legend dots, the live badge's dot).
class ColourDot : public QWidget {
    Q_OBJECT
public:
    ColourDot(const QColor& colour, int sizePx, QWidget* parent = nullptr);
    void setColour(const QColor& colour);
    const QColor& colour() const { return colour_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor colour_;
};

}  // namespace ostrel
