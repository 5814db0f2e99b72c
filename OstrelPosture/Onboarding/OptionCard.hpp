#pragma once
#include <QAbstractButton>
#include <QPointer>
#include <string_view>

namespace ostrel {

// The nudge page's choice card: a symbol, a title and a body on a white rounded card, with a dark 2-px border
// while selected and a light 1-px one otherwise; the default choice carries a "DEFAULT" badge straddling its top
// edge. The badge is part of the card: a click anywhere on the card or on its badge runs `clicked`.
class OptionCard : public QAbstractButton {
    Q_OBJECT
public:
    struct Look {
        bool selected = false;
        std::string_view icon;
        std::string_view title;
        std::string_view body;
        bool isDefault = false;
    };

    // How far the badge's top rises above the card's top edge. The rise takes no room around the card: the badge
    // stands on the card's parent, over the room the parent leaves above the card.
    static constexpr int badgeRisePx = 10;
    // The content's least height, and the padding above and below it: the card is at least 166 high.
    static constexpr int minContentHeightPx = 130;
    static constexpr int paddingVerticalPx = 18;
    static constexpr int minCardHeightPx = minContentHeightPx + 2 * paddingVerticalPx;
    static constexpr double radiusPx = 14;

    explicit OptionCard(const Look& look, QWidget* parent = nullptr);
    ~OptionCard() override;

    bool selected() const { return look_.selected; }
    void setSelected(bool selected);
    bool isDefault() const { return look_.isDefault; }
    // The border's width: 2 while selected, else 1.
    double borderWidthPx() const { return look_.selected ? 2 : 1; }

protected:
    bool event(QEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Gives the badge to the card's current parent, where it can rise above the card.
    void adoptBadge();
    void placeBadge();

    Look look_;
    QPointer<QWidget> badge_;
};

}  // namespace ostrel
