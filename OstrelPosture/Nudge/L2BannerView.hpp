#pragma once
#include <QAbstractButton>
#include <QString>
#include <QWidget>
#include <functional>
#include <string>

#include "Domain/Nudge.hpp"

namespace ostrel {

class Card;

// The words a nudge shows, on the card and in the desktop notification alike. Weights are always in kilograms,
// whatever unit the settings hold; an agent's body is shown as written.
std::string bodyTextForNotification(const NudgeKind& kind);

// The corner card of a nudge, drawn like a desktop notification banner: the product mark, the name, the body text
// (at most three lines), and while the pointer is over it the "Not now" and "False alarm" buttons and a close
// cross straddling its top-left corner. It only reports: what the buttons and the hover do is its host's affair.
//
// The card is 380 px wide and sits inside a transparent margin (marginPx on every side) that leaves room for its
// shadow and the close cross; cardRect() is the card itself.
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

    static constexpr int cardWidthPx = 380;
    static constexpr int marginPx = 24;

    explicit L2BannerView(Inputs inputs, QWidget* parent = nullptr);

    QString bodyTextForNotification() const;

    bool hovered() const { return hovered_; }
    // The card's height when laid out at its width, as the card asks for it.
    int fittingHeight() const;
    // Gives the card `cardSize` and the view the card plus its margin.
    void setCardSize(QSize cardSize);
    QRect cardRect() const;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setHovered(bool hovered);

    Inputs inputs_;
    bool hovered_ = false;
    Card* card_;
    QWidget* nowLabel_;
    QWidget* actions_;
    QAbstractButton* closeButton_;
};

}  // namespace ostrel
