#pragma once
#include <QWidget>
#include <functional>

#include "Engine/EngineUpdate.hpp"
#include "Popover/PopoverRoute.hpp"

namespace ostrel {

class PeekPreviewController;
class ContextHintModel;

// The popover's view tree for one given update, as the screenshot fixtures show it. (Placeholder: an empty page of
// the popover's width.)
class PopoverRootView : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        EngineUpdate update;
        PeekPreviewController* peekPreview = nullptr;
        PopoverRoute initialRoute = PopoverRoute::main;
        std::function<void()> onResume = [] {};
        std::function<void()> onPauseTomorrow = [] {};
        std::function<void()> onDashboard = [] {};
        std::function<void()> onSettings = [] {};
        std::function<void()> onNotifyMe = [] {};
        std::function<void()> onRecalibrate = [] {};
        ContextHintModel* hint = nullptr;
        bool initialNotifyOptedIn = false;
    };

    static constexpr int widthPx = 340;

    explicit PopoverRootView(Inputs inputs, QWidget* parent = nullptr);

private:
    Inputs inputs_;
};

}  // namespace ostrel
