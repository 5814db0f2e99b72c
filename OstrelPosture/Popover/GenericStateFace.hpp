#pragma once
#include <QWidget>
#include <functional>

#include "Engine/EngineUpdate.hpp"
#include "Popover/PopoverLooks.hpp"

namespace ostrel {

class IconTextRow;
class ProgressLine;

// The card for a state without a live figure (away, camera busy, lid closed, bursts, not set up, collecting, any
// other): a tinted block with title and body, then the card's own lines. Built for one card; a new update of the
// same card refreshes its status line and progress in place. The set-up button and the collecting card's line
// open the recalibration guide; the camera cards' lines open Settings where the camera is chosen.
class GenericStateFace : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> onRecalibrate = [] {};
        std::function<void()> onCameraSettings = [] {};
    };

    GenericStateFace(const RunState& runState, const EngineUpdate* update, Instant now, Actions actions,
                     QWidget* parent = nullptr);
    // One card as it is, without a state behind it (the starting card).
    GenericStateFace(PopoverLooks::CardLook look, Actions actions, QWidget* parent = nullptr);
    PopoverLooks::StateCard card() const { return look_.card; }
    void apply(const RunState& runState, const EngineUpdate* update, Instant now);

private:
    PopoverLooks::CardLook look_;
    IconTextRow* status_ = nullptr;
    ProgressLine* progress_ = nullptr;
};

}  // namespace ostrel
