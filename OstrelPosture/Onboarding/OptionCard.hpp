#pragma once
#include <QAbstractButton>
#include <string_view>

namespace ostrel {

// The nudge page's choice card: a symbol, a title and a body on a white rounded card, with a dark 2-px border
// while selected and a light 1-px one otherwise; the default choice carries a "DEFAULT" badge straddling its top
// edge. A click anywhere on it runs `clicked`.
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

    // How far the badge rises above the card's top edge; the card leaves that room above itself.
    static constexpr int badgeRisePx = 10;
    // The content's least height, and the padding above and below it: the card is at least 166 high.
    static constexpr int minContentHeightPx = 130;
    static constexpr int paddingVerticalPx = 18;
    static constexpr int minCardHeightPx = minContentHeightPx + 2 * paddingVerticalPx;

    explicit OptionCard(const Look& look, QWidget* parent = nullptr);

    bool selected() const { return look_.selected; }
    void setSelected(bool selected);
    // The card's rectangle: the widget below the badge's rise.
    QRect cardRect() const { return rect().adjusted(0, badgeRisePx, 0, 0); }
    bool isDefault() const { return look_.isDefault; }
    // The border's width: 2 while selected, else 1.
    double borderWidthPx() const { return look_.selected ? 2 : 1; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look look_;
};

}  // namespace ostrel
