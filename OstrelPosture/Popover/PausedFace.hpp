#pragma once
#include <QWidget>
#include <functional>

#include "Domain/RunConditions.hpp"
#include "Foundation/Calendar.hpp"

namespace ostrel {

class StyledLabel;

// What the popover shows while paused: until when, that nothing is counted, and two ways on (resume now, pause
// until tomorrow). The buttons only call their actions; the face changes when a later update brings the new state.
class PausedFace : public QWidget {
    Q_OBJECT
public:
    PausedFace(const PauseEnd& until, std::function<void()> onResume, std::function<void()> onPauseTomorrow,
               const Calendar& calendar = SystemCalendar::shared(), QWidget* parent = nullptr);
    void apply(const PauseEnd& until);

private:
    const Calendar& calendar_;
    StyledLabel* title_;
};

}  // namespace ostrel
