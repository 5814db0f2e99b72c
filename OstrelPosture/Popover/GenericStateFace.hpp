#pragma once
#include <QWidget>
#include <functional>

#include "Engine/EngineUpdate.hpp"
#include "Popover/PopoverLooks.hpp"

namespace ostrel {

class ProgressLine;
class StyledLabel;

// The card for a state without a live figure (away, camera busy, lid closed, bursts, not set up, collecting, any
// other): a tinted block with title and body, then the card's own lines. Built for one card; a new update of the
// same card refreshes its status line and progress in place.
class GenericStateFace : public QWidget {
    Q_OBJECT
public:
    GenericStateFace(const RunState& runState, const EngineUpdate* update, Instant now,
                     std::function<void()> onRecalibrate, QWidget* parent = nullptr);
    PopoverLooks::StateCard card() const { return look_.card; }
    void apply(const RunState& runState, const EngineUpdate* update, Instant now);

private:
    PopoverLooks::CardLook look_;
    QWidget* status_ = nullptr;
    StyledLabel* statusText_ = nullptr;
    ProgressLine* progress_ = nullptr;
};

}  // namespace ostrel
