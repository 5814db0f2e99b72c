#pragma once
#include <QAbstractButton>
#include <QColor>
#include <QVariantAnimation>
#include <optional>
#include <string_view>

namespace ostrel {

// The interface's on/off switch: a 40 x 24 capsule track with a 20 px white knob that sits 2 px inside the track's
// end, leading while off and trailing while on. A click asks to flip the value (flipRequested) and changes
// nothing itself: the owner of the value stores it and answers with setOn, so the switch always shows the value
// where it lives. Every change of the shown value slides the knob and fades the track over 0.12 s with an
// ease-out, unless the desktop asks for reduced motion. A disabled switch ignores clicks; its caller dims it.
class OstSwitch : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int trackWidthPx = 40;
    static constexpr int trackHeightPx = 24;
    static constexpr int knobSizePx = 20;
    static constexpr int knobInsetPx = 2;

    explicit OstSwitch(bool isOn, QWidget* parent = nullptr);

    bool isOn() const { return on_; }
    // Shows `on`, animated unless reduced motion is asked for; the same value does nothing.
    void setOn(bool on);
    bool isAnimating() const { return animation_.state() == QAbstractAnimation::Running; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // The capsule track in the switch's coordinates, centred.
    QRectF trackRect() const;

signals:
    void flipRequested(bool newValue);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void updateAccessibleValue();

    bool on_;
    // 0 with the knob at the leading end, 1 at the trailing end.
    double position_;
    QVariantAnimation animation_;
};

}  // namespace ostrel
