#pragma once
#include <QAbstractButton>
#include <QColor>
#include <QPainterPath>

namespace ostrel {

// How a pill button looks, released and pressed.
struct PillButtonStyle {
    double insetPx;  // between the label and each end of the pill
    QColor fill;
    QColor fillPressed;
    QColor foreground;
    QColor foregroundPressed;
    double opacityPressed;
};

// A text button drawn as a 36 px capsule around its label, 13 px semibold sans. Only the capsule reacts to the
// mouse: a click in a corner of the widget outside the pill does not press it. A press changes colours at once.
// A disabled button draws itself half see-through, unless its caller already dims it with an opacity effect of
// its own (a screen that asks for another opacity), so it is never dimmed twice.
class OstPillButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr double heightPx = 36;
    static constexpr double disabledOpacity = 0.5;

    OstPillButton(const QString& text, const PillButtonStyle& style, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The pill in widget coordinates: the full width, 36 px high, centred vertically.
    QPainterPath pillPath() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    PillButtonStyle style_;
};

// The main action: a dark pill with light text, slightly see-through while pressed.
class OstPrimaryButton : public OstPillButton {
    Q_OBJECT
public:
    explicit OstPrimaryButton(const QString& text, QWidget* parent = nullptr);
};

// The secondary action: text only, on an inset pill while pressed.
class OstGhostButton : public OstPillButton {
    Q_OBJECT
public:
    explicit OstGhostButton(const QString& text, QWidget* parent = nullptr);
};

}  // namespace ostrel
