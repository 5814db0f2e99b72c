#pragma once
#include <QAbstractButton>
#include <QString>
#include <QWidget>
#include <functional>
#include <string>

#include "DesignSystem/Card.hpp"
#include "Domain/Nudge.hpp"

namespace ostrel {

// The words a nudge shows, on the card and in the desktop notification alike. Weights are always in kilograms,
// whatever unit the settings hold; an agent's body is shown as written.
std::string bodyTextForNotification(const NudgeKind& kind);

// The corner card of a nudge, drawn like a desktop notification banner: the product mark, the name, the body text
// (at most three lines), and while the pointer is over it the "Not now" and "False alarm" buttons in a row under
// the text and a close cross in its top-left corner. It only reports: what the buttons and the hover do is its
// host's affair.
//
// The view is the card, 380 px wide, with nothing around it, so a window made of it is exactly the card. Hovered,
// it grows downwards to hold the buttons; the text keeps its place and its lines.
class L2BannerView : public Card {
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

    static constexpr int cardWidthPx = 380;
    static constexpr double cornerRadiusPx = 18;

    explicit L2BannerView(Inputs inputs, QWidget* parent = nullptr);

    QString bodyTextForNotification() const;

    bool hovered() const { return hovered_; }
    // The card's height when laid out at its width in its current look, as the card asks for it.
    int fittingHeight() const;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setHovered(bool hovered);
    void showLook(bool hovered);

    Inputs inputs_;
    bool hovered_ = false;
    QWidget* nowLabel_;
    QWidget* actions_;
    QAbstractButton* closeButton_;
};

}  // namespace ostrel
