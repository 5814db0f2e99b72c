/*
 * Tests the pill buttons by painting them on a white card and reading pixels. It covers the
 * primary pill's dark fill, its pressed and disabled looks, and the ghost pill that appears only
 * while pressed. It also covers the text insets behind the size hint, the centring of words next
 * to a symbol from another face, and that clicks in the rounded corners miss. OnCard grabs the
 * card with the button set down or up, and over() predicts how a colour at a given opacity looks
 * over the card's white.
 */
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <cmath>

#include "DesignSystem/OstButtons.hpp"
#include "DesignSystem/OstColor.hpp"
#include "Grab.hpp"
#include "TextInk.hpp"

namespace ostrel {
namespace {

// A button on a white card, so what it paints (and its opacity) shows against a known background.
struct OnCard {
    QWidget card;
    OstPillButton* button;

    // setParent hands the button to the card, so the button is destroyed with the OnCard. Sizing
    // the card to the button's hint makes the grab cover exactly the button.
    explicit OnCard(OstPillButton* b) : button(b) {
        card.setAutoFillBackground(true);
        QPalette palette = card.palette();
        palette.setColor(QPalette::Window, OstColor::white);
        card.setPalette(palette);
        button->setParent(&card);
        button->resize(button->sizeHint());
        card.resize(button->size());
    }

    QImage grab(bool pressed) {
        // setDown paints the pressed look without a real click, so no clicked signal fires.
        button->setDown(pressed);
        return test::grabWidget(card);
    }
};

// Alpha blending per channel in 0–1 floats, rounded to 0–255. For example, a channel of 0 at
// opacity 0.5 over white (1.0) gives lround(127.5) = 128.
QColor over(const QColor& top, double opacity, const QColor& below) {
    const auto mix = [&](double a, double b) {
        return static_cast<int>(std::lround(255 * (a * opacity + b * (1 - opacity))));
    };
    return QColor(mix(top.redF(), below.redF()), mix(top.greenF(), below.greenF()), mix(top.blueF(), below.blueF()));
}

TEST(OstButtonsTest, PrimaryIsADarkPillThatLightensAndFadesWhilePressed) {
    OnCard onCard(new OstPrimaryButton(QStringLiteral("Continue")));
    const QSize size = onCard.button->size();
    EXPECT_EQ(size.height(), 36);
    const int mid = size.height() / 2;

    const QImage released = onCard.grab(false);
    // Pixels are sampled 8 px in from each end at mid height, which lies inside the pill's
    // rounding. The pixel at (0, 0) lies outside the pill and shows the card.
    EXPECT_TRUE(test::colourNear(test::pixelAt(released, 8, mid), OstColor::stone950, 2));
    EXPECT_TRUE(test::colourNear(test::pixelAt(released, size.width() - 8, mid), OstColor::stone950, 2));
    EXPECT_TRUE(test::colourNear(test::pixelAt(released, 0, 0), OstColor::white, 2)) << "corners stay outside";

    const QImage pressed = onCard.grab(true);
    EXPECT_TRUE(test::colourNear(test::pixelAt(pressed, 8, mid), over(OstColor::stone800, 0.95, OstColor::white), 2));
    // The tolerance of 4 rules out a fully opaque stone800, so the fade to 95 % is really applied.
    EXPECT_FALSE(test::colourNear(test::pixelAt(pressed, 8, mid), OstColor::stone800, 4)) << "95 % opacity";
    EXPECT_TRUE(test::colourNear(test::pixelAt(pressed, 0, 0), OstColor::white, 2));
}

TEST(OstButtonsTest, ADisabledButtonIsHalfSeeThroughUnlessItsCallerDimsIt) {
    OnCard onCard(new OstPrimaryButton(QStringLiteral("Sign in")));
    const int mid = onCard.button->height() / 2;
    onCard.button->setEnabled(false);
    const QImage disabled = onCard.grab(false);
    // Disabling alone paints the pill at half opacity over the card.
    EXPECT_TRUE(test::colourNear(test::pixelAt(disabled, 8, mid), over(OstColor::stone950, 0.5, OstColor::white), 3));
    onCard.button->setEnabled(true);
    EXPECT_TRUE(test::colourNear(test::pixelAt(onCard.grab(false), 8, mid), OstColor::stone950, 2));

    // A screen that asks for its own opacity gets exactly that one, not that one halved again.
    auto* effect = new QGraphicsOpacityEffect(onCard.button);
    effect->setOpacity(0.4);
    onCard.button->setGraphicsEffect(effect);
    // With the caller's 0.4 effect in place, disabling gives 0.4 overall rather than 0.4 × 0.5 =
    // 0.2.
    onCard.button->setEnabled(false);
    EXPECT_TRUE(
        test::colourNear(test::pixelAt(onCard.grab(false), 8, mid), over(OstColor::stone950, 0.4, OstColor::white), 3));
}

TEST(OstButtonsTest, GhostShowsItsPillOnlyWhilePressed) {
    OnCard onCard(new OstGhostButton(QStringLiteral("Not now")));
    const int mid = onCard.button->height() / 2;

    const QImage released = onCard.grab(false);
    EXPECT_TRUE(test::colourNear(test::pixelAt(released, 8, mid), OstColor::white, 2));
    const QImage pressed = onCard.grab(true);
    EXPECT_TRUE(test::colourNear(test::pixelAt(pressed, 8, mid), OstColor::surfaceInset, 2));
    EXPECT_TRUE(test::colourNear(test::pixelAt(pressed, 0, 0), OstColor::white, 2));
}

TEST(OstButtonsTest, LabelsSitBetweenTheirInsets) {
    const QString label = QStringLiteral("Start calibration");
    const OstPrimaryButton primary(label);
    const OstGhostButton ghost(label);
    const double textPx = QFontMetricsF(primary.font()).horizontalAdvance(label);
    // The hint is the text's advance plus the insets, 40 in all for the primary pill and 32 for
    // the ghost, rounded up. An advance of 100.3 gives 141 and 133.
    EXPECT_EQ(primary.sizeHint().width(), static_cast<int>(std::ceil(textPx + 40)));
    EXPECT_EQ(ghost.sizeHint().width(), static_cast<int>(std::ceil(textPx + 32)));
    EXPECT_EQ(ghost.sizeHint().height(), 36);
}

// "You're in line ✓": the check mark comes from a symbol face with a far taller box. The words still sit where the
// text's own face, centred in the pill, puts them, on either look.
TEST(OstButtonsTest, ASymbolFromAnotherFaceLeavesTheWordsCentredInThePill) {
    const QString words = QStringLiteral("You're in line");
    const QString label = words + QStringLiteral(" ✓");
    const struct {
        const char* look;
        OstPillButton* (*make)(const QString&);
        QColor background;
    } cases[] = {
        {"primary", [](const QString& text) -> OstPillButton* { return new OstPrimaryButton(text); },
         OstColor::stone950},
        {"ghost", [](const QString& text) -> OstPillButton* { return new OstGhostButton(text); }, OstColor::white},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.look);
        OnCard onCard(c.make(label));
        const OstPillButton& button = *onCard.button;
        const QImage shot = onCard.grab(false);
        const QFontMetricsF metrics(button.font());
        // The whole label, check mark included, is taken as centred in the button. The words start
        // at its left edge, so ink is searched only across the words' own advance, which leaves
        // out the taller symbol.
        const int wordsX = static_cast<int>((button.width() - metrics.horizontalAdvance(label)) / 2.0);
        const QRect area(wordsX, 0, static_cast<int>(metrics.horizontalAdvance(words)), button.height());
        const QRect ink = test::inkBounds(shot, area, c.background);
        ASSERT_FALSE(ink.isEmpty());
        // The middle of the words' ink must lie within 1 px of where centring the text's own face
        // in the pill's height would put it.
        EXPECT_NEAR(test::inkMiddleY(ink), test::centredInkMiddleY(button.font(), words, button.height()), 1.0);
    }
}

// Sends a press and then a release straight to the widget at a local point, so the button's own
// hit test decides whether clicked fires.
void click(QWidget& widget, QPoint at) {
    const QPointF local(at);
    const QPointF global(widget.mapToGlobal(at));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &release);
}

TEST(OstButtonsTest, OnlyThePillTakesClicks) {
    // The static_cast gives both elements one type, so the braced list deduces as an
    // initializer_list<OstPillButton*>.
    for (OstPillButton* button : {static_cast<OstPillButton*>(new OstPrimaryButton(QStringLiteral("Continue"))),
                                  static_cast<OstPillButton*>(new OstGhostButton(QStringLiteral("Skip")))}) {
        OnCard onCard(button);
        int clicks = 0;
        QObject::connect(button, &QAbstractButton::clicked, [&clicks] { ++clicks; });
        click(*button, QPoint(2, 2));
        // Both points lie within 3 px of a corner, outside the rounded ends.
        click(*button, QPoint(button->width() - 3, button->height() - 3));
        EXPECT_EQ(clicks, 0) << "corners outside the pill";
        // A point 4 px in at mid height lies inside the rounded end, as does the centre, so these
        // two clicks count.
        click(*button, QPoint(4, button->height() / 2));
        click(*button, button->rect().center());
        EXPECT_EQ(clicks, 2);
    }
}

}  // namespace
}  // namespace ostrel
