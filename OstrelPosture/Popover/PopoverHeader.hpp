#pragma once
#include <QWidget>
#include <functional>

#include "Engine/EngineUpdate.hpp"
#include "Popover/PopoverLooks.hpp"
#include "Popover/PopoverWidgets.hpp"

namespace ostrel {

class ColourDot;

// The state badge: a dot, the state in upper case and, while live, a chevron. Pressing it opens the camera peek.
class BadgeView : public PlainButton {
    Q_OBJECT
public:
    explicit BadgeView(const EngineUpdate& update, QWidget* parent = nullptr);
    void apply(const EngineUpdate& update);
    void setLook(PopoverLooks::BadgeLook look);
    const PopoverLooks::BadgeLook& look() const { return look_; }

private:
    PopoverLooks::BadgeLook look_;
    ColourDot* dot_;
    StyledLabel* text_;
    SymbolView* chevron_;
};

// The first row of the main page: the product mark and name, and the state badge. Assistive technology sees the
// row as one element whose name joins its words ("Ostrel, Posture, LIVE") and whose press opens the peek.
class PopoverHeader : public QWidget {
    Q_OBJECT
public:
    PopoverHeader(const EngineUpdate& update, std::function<void()> onPeek, QWidget* parent = nullptr);
    void apply(const EngineUpdate& update);
    // The grey STARTING badge, until the first apply().
    void showStarting();
    BadgeView* badge() const { return badge_; }
    // The row's one accessible name.
    QString combinedLabel() const;

private:
    BadgeView* badge_;
};

}  // namespace ostrel
