#include "Nudge/NudgePanelController.hpp"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <cmath>
#include <string>
#include <vector>

#include "CardWindowShape.hpp"
#include "DesignSystem/ManualTimers.hpp"
#include "DesignSystem/OstColor.hpp"
#include "DesignSystem/StyledLabel.hpp"
#include "Grab.hpp"
#include "Nudge/L2BannerView.hpp"
#include "NudgeKinds.hpp"
#include "ScopedOverrides.hpp"
#include "TextInk.hpp"

namespace ostrel {
namespace {

using test::kLoadLead;

// A controller on the manual timer whose callbacks write down every outcome.
struct Panel {
    FakeClock clock;
    test::ManualTimerFactory timers{clock};
    NudgePanelController controller{timers};
    std::vector<std::string> outcomes;

    Panel() {
        controller.onNotNow = [this] { outcomes.push_back("notNow"); };
        controller.onFalseAlarm = [this] { outcomes.push_back("falseAlarm"); };
        controller.onClosed = [this] { outcomes.push_back("closed"); };
        controller.onIgnored = [this] { outcomes.push_back("ignored"); };
    }
    void hover(L2BannerView* card, bool inside) {
        ASSERT_NE(card, nullptr);
        if (inside) {
            QEnterEvent enter(QPointF(40, 40), QPointF(40, 40), QPointF(40, 40));
            QCoreApplication::sendEvent(card, &enter);
        } else {
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(card, &leave);
        }
    }
    // Shows the flash for `droppedKg` and finds its text; none fails the test.
    StyledLabel* showFlash(double droppedKg) {
        controller.showFlash(droppedKg);
        QWidget* flash = controller.panel();
        if (!flash) {
            ADD_FAILURE() << "no flash shown";
            return nullptr;
        }
        return test::findNamed<StyledLabel>(*flash, QStringLiteral("flashText"));
    }
    void press(const char* name) {
        auto* button = test::findNamed<QAbstractButton>(*controller.card(), QString::fromLatin1(name));
        ASSERT_NE(button, nullptr);
        button->click();
    }
};

TEST(NudgePanelControllerTest, HoverHoldsTheCountdownThenItExpiresAsIgnored) {
    Panel panel;
    panel.controller.show(kLoadLead);
    ASSERT_NE(panel.controller.card(), nullptr);
    EXPECT_TRUE(panel.controller.panel()->isVisible());

    panel.timers.advance(3);
    panel.hover(panel.controller.card(), true);
    panel.timers.advance(5);
    panel.hover(panel.controller.card(), false);
    panel.timers.advance(4.9);
    EXPECT_TRUE(panel.outcomes.empty());
    ASSERT_NE(panel.controller.card(), nullptr);
    panel.timers.advance(0.1);
    EXPECT_EQ(panel.outcomes, (std::vector<std::string>{"ignored"}));
    EXPECT_EQ(panel.controller.panel(), nullptr);
}

TEST(NudgePanelControllerTest, AnAnswerReportsOnceAndNeverAsIgnored) {
    for (const char* button : {"notNow", "falseAlarm", "close"}) {
        SCOPED_TRACE(button);
        Panel panel;
        panel.controller.show(kLoadLead);
        L2BannerView* card = panel.controller.card();
        panel.hover(card, true);
        panel.press(button);
        EXPECT_EQ(panel.controller.panel(), nullptr);
        // The pointer leaves the card after it was closed: nothing resumes.
        panel.hover(card, false);
        panel.timers.advance(20);
        const std::string expected = std::string(button) == "close" ? "closed" : button;
        EXPECT_EQ(panel.outcomes, (std::vector<std::string>{expected}));
    }
}

TEST(NudgePanelControllerTest, ReplacedCardsAndCardsUnderAFlashReportNothing) {
    Panel panel;
    panel.controller.show(kLoadLead);
    L2BannerView* first = panel.controller.card();
    panel.timers.advance(2);
    panel.controller.show({NudgeKind::FatigueRecovery{84}});
    panel.hover(first, true);  // a late hover of the replaced card holds nothing
    panel.hover(first, false);
    panel.timers.advance(7.9);
    EXPECT_TRUE(panel.outcomes.empty());
    panel.timers.advance(0.1);
    EXPECT_EQ(panel.outcomes, (std::vector<std::string>{"ignored"}));

    panel.outcomes.clear();
    panel.controller.show(kLoadLead);
    L2BannerView* covered = panel.controller.card();
    panel.controller.showFlash(9.0);
    panel.hover(covered, false);
    panel.timers.advance(20);
    EXPECT_TRUE(panel.outcomes.empty());
    EXPECT_EQ(panel.controller.panel(), nullptr);
}

TEST(NudgePanelControllerTest, ACardShownSoonAfterAFlashOutlivesTheFlash) {
    Panel panel;
    panel.controller.showFlash(9.0);
    ASSERT_NE(panel.controller.panel(), nullptr);
    panel.timers.advance(1);
    panel.controller.show(kLoadLead);
    panel.timers.advance(1);  // past the flash's 1.5 s
    ASSERT_NE(panel.controller.card(), nullptr);
    EXPECT_TRUE(panel.controller.card()->isVisible());
    panel.timers.advance(7);
    EXPECT_EQ(panel.outcomes, (std::vector<std::string>{"ignored"}));
}

TEST(NudgePanelControllerTest, FlashSaysTheKilogramsAndClosesItselfAfterOneAndAHalfSeconds) {
    Panel panel;
    auto* text = panel.showFlash(9.46);
    ASSERT_NE(text, nullptr);
    QWidget* flash = panel.controller.panel();
    // Spoken as the deck says it; drawn with the heavy check mark, whose strokes match the bold text.
    EXPECT_EQ(flash->accessibleName(), QStringLiteral("Unloaded 9.5 kg ✓"));
    EXPECT_EQ(text->accessibleName(), QStringLiteral("Unloaded 9.5 kg ✓"));
    EXPECT_EQ(text->text(), QStringLiteral("Unloaded 9.5 kg ✔"));
    EXPECT_TRUE(flash->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(flash->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    panel.timers.advance(1.4);
    EXPECT_EQ(panel.controller.panel(), flash);
    panel.timers.advance(0.1);
    EXPECT_EQ(panel.controller.panel(), nullptr);
    EXPECT_TRUE(panel.outcomes.empty());
}

// The check mark comes from a symbol face with a far taller box; the pill stays 10 + one line of its text's face +
// 10 high, and the letters sit where that face's line box, centred in the pill, puts them.
TEST(NudgePanelControllerTest, FlashIsOneLineOfItsFaceBetweenItsPaddingsWithTheTextCentred) {
    Panel panel;
    auto* text = panel.showFlash(9.0);
    ASSERT_NE(text, nullptr);
    QWidget* flash = panel.controller.panel();
    const QFontMetricsF metrics(text->font());
    EXPECT_EQ(flash->height(), 10 + static_cast<int>(std::ceil(metrics.lineSpacing())) + 10);

    // The ink of the first word, which has no descender, against the ink its face puts around a centred baseline.
    const QString word = QStringLiteral("Unloaded");
    ASSERT_TRUE(text->text().startsWith(word));
    const QImage shot = test::grabWidget(*flash);
    const int wordX = text->mapTo(flash, QPoint(0, 0)).x();
    const QRect wordArea(wordX, 1, static_cast<int>(metrics.horizontalAdvance(word)), flash->height() - 2);
    const QRect ink = test::inkBounds(shot, wordArea, OstColor::loadLowSoft);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_NEAR(test::inkMiddleY(ink), test::centredInkMiddleY(text->font(), word, flash->height()), 1.0);
}

TEST(NudgePanelControllerTest, InitialHoveredLooksHoveredWithoutHoldingTheCountdown) {
    Panel panel;
    panel.controller.show(kLoadLead, false, true);
    ASSERT_NE(panel.controller.card(), nullptr);
    EXPECT_TRUE(panel.controller.card()->hovered());
    EXPECT_TRUE(panel.controller.timer().isRunning());
    panel.timers.advance(8);
    EXPECT_EQ(panel.outcomes, (std::vector<std::string>{"ignored"}));
}

TEST(NudgePanelControllerTest, CallbacksAreReadWhenTheCardIsAnswered) {
    Panel panel;
    panel.controller.show(kLoadLead, false, true);
    std::vector<std::string> late;
    panel.controller.onNotNow = [&] { late.push_back("late notNow"); };
    panel.press("notNow");
    EXPECT_EQ(late, (std::vector<std::string>{"late notNow"}));
    EXPECT_TRUE(panel.outcomes.empty());
}

// The window is the card at the card's place: its top-right corner 14 px in from the right edge of the work area
// and 12 px down from its top, wherever the desktop's panel sits; the flash is its pill, on the card's corner.
TEST(NudgePanelControllerTest, TheWindowIsTheCardAtItsPlacement) {
    struct Case {
        const char* name;
        ScreenArea screen;
    };
    const Case cases[] = {
        {"top panel", {{0, 0, 1920, 1080}, {0, 32, 1920, 1048}}},
        {"bottom panel", {{0, 0, 1920, 1080}, {0, 0, 1920, 1040}}},
        {"panel on a screen right of another", {{1920, 0, 2560, 1440}, {1920, 28, 2560, 1412}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeClock clock;
        test::ManualTimerFactory timers(clock);
        NudgePanelController controller(timers, [&] { return ScreenSet{.primary = c.screen, .first = c.screen}; });
        controller.show(kLoadLead);
        L2BannerView* card = controller.card();
        ASSERT_NE(card, nullptr);
        ASSERT_EQ(controller.panel(), card);

        const QRect window = card->geometry();
        const QRect area = c.screen.available;
        EXPECT_EQ(window.size(), QSize(L2BannerView::cardWidthPx, card->fittingHeight()));
        EXPECT_EQ(window.x() + window.width(), area.x() + area.width() - 14);
        EXPECT_EQ(window.y(), area.y() + 12);
        EXPECT_TRUE(area.contains(window));
        EXPECT_EQ(controller.lastAnchor(), window);
        test::expectCardReachesEveryEdge(*card);

        controller.showFlash(9.0);
        QWidget* flash = controller.panel();
        ASSERT_NE(flash, nullptr);
        EXPECT_EQ(flash->size(), flash->sizeHint());
        EXPECT_EQ(flash->geometry().topRight(), window.topRight());
    }
}

// Where no compositor runs, the window is cut to the card's rounded shape (transparent pixels would show black), so
// the pointer reaches it only on the card; where one runs, the corners are drawn on transparency.
TEST(NudgePanelControllerTest, WithoutACompositorTheCornersAreCutByAMask) {
    for (bool composites : {false, true}) {
        SCOPED_TRACE(composites ? "compositor" : "no compositor");
        test::ScopedDesktopComposites desktop(composites);
        Panel panel;
        panel.controller.show(kLoadLead, false, true);
        QWidget* card = panel.controller.panel();
        ASSERT_NE(card, nullptr);
        // The close cross in the corner lies on the card.
        const QWidget* close = test::findNamed<QWidget>(*card, QStringLiteral("close"));
        ASSERT_NE(close, nullptr);
        test::expectCardShapeFitsTheDesktop(*card, composites, *close);
        panel.controller.showFlash(9.0);
        QWidget* flash = panel.controller.panel();
        ASSERT_NE(flash, nullptr);
        EXPECT_EQ(flash->mask().isEmpty(), composites);
        if (!composites) {
            EXPECT_FALSE(flash->mask().contains(QPoint(1, 1)));
            EXPECT_TRUE(flash->mask().contains(flash->rect().center()));
        }
    }
}

}  // namespace
}  // namespace ostrel
