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
    const PopoverLooks::BadgeLook& look() const { return look_; }

private:
    PopoverLooks::BadgeLook look_;
    ColourDot* dot_;
    StyledLabel* text_;
    SymbolView* chevron_;
};

// The first row of the main page: the product mark and name, and the state badge.
class PopoverHeader : public QWidget {
    Q_OBJECT
public:
    PopoverHeader(const EngineUpdate& update, std::function<void()> onPeek, QWidget* parent = nullptr);
    void apply(const EngineUpdate& update);
    BadgeView* badge() const { return badge_; }

private:
    BadgeView* badge_;
};

}  // namespace ostrel
