#pragma once
#include <QWidget>
#include <functional>

#include "Engine/EngineUpdate.hpp"
#include "Popover/PopoverLooks.hpp"
#include "Popover/PopoverWidgets.hpp"

namespace ostrel {

class Capsule;
class FillCircle;
class ValueUnitLabel;

// The live load: the pose for the tilt, the kilograms in the zone's colour, the everyday object and the tilt, on
// the zone's soft colour; the AUTO pill in the top-trailing corner while the baseline is learned.
class HeroCard : public Card {
    Q_OBJECT
public:
    explicit HeroCard(const PopoverLooks::HeroLook& look, QWidget* parent = nullptr);
    void apply(const PopoverLooks::HeroLook& look);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class PoseView;
    PopoverLooks::HeroLook look_;
    PoseView* pose_;
    ValueUnitLabel* figure_;
    StyledLabel* object_;
    StyledLabel* tilt_;
    Capsule* autoPill_;
};

// Shown when the posture cannot be read, with a link to the camera peek.
class UnknownHero : public Card {
    Q_OBJECT
public:
    UnknownHero(std::function<void()> onPeek, QWidget* parent = nullptr);
};

// The row that teases the coming neck reset; the whole row is the button.
class ResetTeaser : public PlainButton {
    Q_OBJECT
public:
    explicit ResetTeaser(std::function<void()> onTap, QWidget* parent = nullptr);
};

// What the popover shows while the engine watches: the hero card (or the unknown card), the two day gauges, the
// day's line (or the hold note) and, in the watch zone, the teaser. A new update changes the figures in place.
class MainFace : public QWidget {
    Q_OBJECT
public:
    MainFace(const EngineUpdate& update, std::function<void()> onPeek, std::function<void()> onFakeDoor,
             QWidget* parent = nullptr);
    void apply(const EngineUpdate& update);

private:
    HeroCard* hero_;
    UnknownHero* unknown_;
    FillCircle* fatigue_;
    FillCircle* budget_;
    StyledLabel* line_;
    ResetTeaser* teaser_;
};

}  // namespace ostrel
