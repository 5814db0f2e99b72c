#pragma once
#include <QWidget>
#include <functional>

namespace ostrel {

class PostureCoordinator;
class PeekPreviewController;
class ContextHintModel;

// The live popover's root view, made anew by the status item at each opening; it follows the coordinator's latest
// update by itself. (Placeholder: an empty page of the popover's width.)
class LivePopoverView : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        PostureCoordinator* coordinator = nullptr;
        PeekPreviewController* peekPreview = nullptr;
        std::function<void()> onDashboard = [] {};
        std::function<void()> onSettings = [] {};
        std::function<void()> onNotifyMe = [] {};
        std::function<void()> onRecalibrate = [] {};
        ContextHintModel* contextHint = nullptr;
        bool initialNotifyOptedIn = false;
    };

    static constexpr int widthPx = 340;

    explicit LivePopoverView(Inputs inputs, QWidget* parent = nullptr);

private:
    Inputs inputs_;
};

}  // namespace ostrel
