#pragma once
#include <QString>
#include <QWidget>
#include <functional>

#include "Domain/Nudge.hpp"

namespace ostrel {

// The corner card's view for one nudge kind. (Placeholder: empty; its notification text comes with the card.)
class L2BannerView : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        NudgeKind kind;
        std::function<void()> onClose = [] {};
        std::function<void()> onNotNow = [] {};
        std::function<void()> onFalseAlarm = [] {};
        std::function<void(bool)> onHoverChange = [](bool) {};
        bool initialHovered = false;
    };

    explicit L2BannerView(Inputs inputs, QWidget* parent = nullptr);

    // The nudge's body text for the card's kind, weights in kilograms.
    QString bodyTextForNotification() const;

private:
    Inputs inputs_;
};

}  // namespace ostrel
