#pragma once
#include <QColor>
#include <QObject>
#include <QPainterPath>
#include <QPointer>
#include <QRectF>
#include <functional>
#include <vector>

class QPainter;
class QWidget;

namespace ostrel {

// A control's own shape, in the control's coordinates, that its focus ring follows: a rounded rectangle (a capsule
// when the radius reaches half the shorter side), and what of the ring to leave out, such as a badge that
// straddles the shape's edge.
struct FocusShape {
    FocusShape(const QRectF& rect, double radiusPx, const QPainterPath& leaveOut = {})
        : rect(rect), radiusPx(radiusPx), leaveOut(leaveOut) {}

    QRectF rect;
    double radiusPx;
    QPainterPath leaveOut;
};

// The one focus indication of the interface's controls: a 2 px ring that stands 2 px outside the control's shape,
// shown while the control has the focus and the keyboard is in use (FocusVisible), however the focus got there. It
// follows keyboard use at once: a mouse press anywhere hides it, a key shows it where the focus is. The style's own
// focus mark is not drawn on a control with a ring.
//
// The ring lies beside the control, not in it, so no control grows for it and no layout moves: it is drawn on a
// mouse-transparent layer in the nearest scroll area's viewport, or else in the window, above everything there,
// and clipped only where the control itself is clipped. The layer follows the control's and its ancestors' moves,
// sizes and visibility. A control in a scroll area that has the focus while the keyboard is in use is scrolled into
// view with its ring, and with the whole row it stands in (markRow) when that fits the area: its texts show with it.
class FocusRing : public QObject {
    Q_OBJECT
public:
    static constexpr double gapPx = 2;
    static constexpr double widthPx = 2;
    // How far the ring reaches outside the shape.
    static constexpr int reachPx = 4;
    // A control that is only a text (a link) is its line box, its corners rounded this much.
    static constexpr double textRadiusPx = 4;

    using Shape = std::function<FocusShape()>;

    // Gives `control` its ring, in `colour` (the ring token; the brand ring token on controls filled with a brand
    // colour), around the shape `shape` gives at the moment of drawing. The ring belongs to the control.
    static FocusRing* attach(QWidget& control, Shape shape, const QColor& colour);
    // The same for a control whose shape is itself with corners of `radiusPx`; a capsule as large as itself.
    static FocusRing* attachRounded(QWidget& control, double radiusPx, const QColor& colour);
    static FocusRing* attachCapsule(QWidget& control, const QColor& colour);
    // The ring `control` has, or none.
    static FocusRing* of(const QWidget& control);
    // Makes `row` the row of the controls in it, the texts beside and below them belonging with them.
    static void markRow(QWidget& row);

    // Whether the ring is on screen.
    bool showing() const;
    // The ring's outline in the control's coordinates: the shape grown to the middle of the ring.
    QPainterPath outline() const;
    const QColor& colour() const { return colour_; }
    // Draws the ring in the control's coordinates.
    void paint(QPainter& painter) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FocusRing(QWidget& control, Shape shape, const QColor& colour);
    ~FocusRing() override;

    void focusIn();
    void focusOut();
    void keyboardUseChanged();
    void scrollIntoView();
    void follow();
    void unwatch();

    QWidget& control_;
    Shape shape_;
    QColor colour_;
    bool focused_ = false;
    QPointer<QWidget> layer_;
    std::vector<QPointer<QWidget>> watched_;
};

}  // namespace ostrel
