#pragma once
#include <QWidget>
#include <functional>
#include <optional>

#include "Domain/Calibration.hpp"
#include "Popover/PopoverLooks.hpp"

namespace ostrel {

class ColourDot;
class PlainButton;
class StyledLabel;
class SymbolView;

// The main page's bottom strip: the recalibration hint when the setup changed, a divider, then the recalibrate
// capsule (in brand colours while the hint shows) and the dashboard and settings icons.
class PopoverFooter : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> onRecalibrate = [] {};
        std::function<void()> onDashboard = [] {};
        std::function<void()> onSettings = [] {};
    };

    PopoverFooter(std::optional<ContextMismatch> hint, Actions actions, QWidget* parent = nullptr);
    void setHint(std::optional<ContextMismatch> hint);
    const PopoverLooks::FooterLook& look() const { return look_; }

private:
    PopoverLooks::FooterLook look_;
    QWidget* hintRow_;
    StyledLabel* hintText_;
    PlainButton* capsule_;
    SymbolView* capsuleSymbol_;
    StyledLabel* capsuleText_;
};

}  // namespace ostrel
