#pragma once
#include <QWidget>
#include <functional>
#include <memory>

#include "Engine/EngineUpdate.hpp"
#include "Popover/PeekTimer.hpp"
#include "Popover/PopoverLooks.hpp"

namespace ostrel {

class PreviewHost;
class PreviewSession;
class StyledLabel;
class ValueUnitLabel;

// The live camera peek: Back and a state mark, then either the camera-off card (paused or unavailable) or the
// preview with what the engine reads from it. It closes itself through onBack 120 s after it was built, or after the
// last pointer enter, leave or click on it. It shows the session it is given and never starts one; ending the
// visit ends that session.
class CameraPeekView : public QWidget {
    Q_OBJECT
public:
    static constexpr int widthPx = 340;
    static constexpr int previewHeightPx = 235;
    static constexpr double windowS = 120;

    struct Inputs {
        std::shared_ptr<PreviewSession> session{};  // null: the placeholder
        std::function<void()> onBack = [] {};
        std::function<void()> onResume = [] {};
        TimerFactory* timers = &QtTimerFactory::shared();
        const Clock* clock = &SystemClock::shared();
    };

    CameraPeekView(const EngineUpdate& update, Inputs inputs, QWidget* parent = nullptr);
    ~CameraPeekView() override;

    void apply(const EngineUpdate& update);
    // Ends the visit: no expiry pending, the picture's session stopped.
    void shutDown();

    const PeekTimer& timer() const { return timer_; }
    const std::shared_ptr<PreviewSession>& session() const { return inputs_.session; }
    bool showsOffBody() const;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class PreviewBox;
    QWidget* makeHeader();
    QWidget* makeOffBody();
    QWidget* makeLiveBody();

    Inputs inputs_;
    PeekTimer timer_;
    QWidget* offMark_ = nullptr;
    QWidget* onDeviceMark_ = nullptr;
    QWidget* offBody_ = nullptr;
    QWidget* liveBody_ = nullptr;
    PreviewBox* preview_ = nullptr;
};

}  // namespace ostrel
