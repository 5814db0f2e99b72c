#pragma once
#include <QColor>
#include <QString>
#include <QWidget>
#include <optional>

namespace ostrel {

// The circular gauge of the interface: a disc that fills from the bottom like a liquid, to a fraction, with a
// large figure and an optional small caption inside and a label under it. No ring, no needle, no animation.
// The whole gauge is one accessible element: its name is the label, its value the figure (and the caption).
class FillCircle : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        double value = 0;  // fraction to fill; clamped when drawn
        QString center{};
        std::optional<QString> sub{};
        QString label{};
        QColor color{};
        double sizePx = 76;
        bool operator==(const Inputs&) const = default;
    };

    static constexpr double labelGapPx = 7;

    explicit FillCircle(Inputs inputs, QWidget* parent = nullptr);

    const Inputs& inputs() const { return inputs_; }
    void setInputs(Inputs inputs);

    // The filled fraction: 0 below 0 or for a value that is not a number, at most 1.
    static double fillFraction(double value);
    // The disc's square inside the widget.
    QRectF discRect() const;
    // "center", or "center sub" when there is a caption.
    QString accessibleValue() const;

    QFont figureFont() const;
    QFont captionFont() const;
    static QFont labelFont();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Inputs inputs_;
};

}  // namespace ostrel
