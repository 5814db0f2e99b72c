#include "Nudge/NudgePanelController.hpp"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEnterEvent>
#include <string>
#include <vector>

#include "DesignSystem/ManualTimers.hpp"
#include "DesignSystem/StyledLabel.hpp"
#include "Grab.hpp"
#include "Nudge/L2BannerView.hpp"

namespace ostrel {
namespace {

const NudgeKind kLoad{NudgeKind::LoadLead{15.2, ReferenceObject::watermelon}};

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
    void press(const char* name) {
        auto* button = test::findNamed<QAbstractButton>(*controller.card(), QString::fromLatin1(name));
        ASSERT_NE(button, nullptr);
        button->click();
    }
};

TEST(NudgePanelControllerTest, HoverHoldsTheCountdownThenItExpiresAsIgnored) {
    Panel panel;
    panel.controller.show(kLoad);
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
        panel.controller.show(kLoad);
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
    panel.controller.show(kLoad);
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
    panel.controller.show(kLoad);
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
    panel.controller.show(kLoad);
    panel.timers.advance(1);  // past the flash's 1.5 s
    ASSERT_NE(panel.controller.card(), nullptr);
    EXPECT_TRUE(panel.controller.card()->isVisible());
    panel.timers.advance(7);
    EXPECT_EQ(panel.outcomes, (std::vector<std::string>{"ignored"}));
}

TEST(NudgePanelControllerTest, FlashSaysTheKilogramsAndClosesItselfAfterOneAndAHalfSeconds) {
    Panel panel;
    panel.controller.showFlash(9.46);
    QWidget* flash = panel.controller.panel();
    ASSERT_NE(flash, nullptr);
    auto* text = test::findNamed<StyledLabel>(*flash, QStringLiteral("flashText"));
    ASSERT_NE(text, nullptr);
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

TEST(NudgePanelControllerTest, InitialHoveredLooksHoveredWithoutHoldingTheCountdown) {
    Panel panel;
    panel.controller.show(kLoad, false, true);
    ASSERT_NE(panel.controller.card(), nullptr);
    EXPECT_TRUE(panel.controller.card()->hovered());
    EXPECT_TRUE(panel.controller.timer().isRunning());
    panel.timers.advance(8);
    EXPECT_EQ(panel.outcomes, (std::vector<std::string>{"ignored"}));
}

TEST(NudgePanelControllerTest, CallbacksAreReadWhenTheCardIsAnswered) {
    Panel panel;
    panel.controller.show(kLoad, false, true);
    std::vector<std::string> late;
    panel.controller.onNotNow = [&] { late.push_back("late notNow"); };
    panel.press("notNow");
    EXPECT_EQ(late, (std::vector<std::string>{"late notNow"}));
    EXPECT_TRUE(panel.outcomes.empty());
}

TEST(NudgePanelControllerTest, TheCardAndTheFlashShareTheCornerOfTheScreen) {
    Panel panel;
    const ScreenSet screens = currentScreens();
    ASSERT_TRUE(screens.primary);

    panel.controller.show(kLoad);
    ASSERT_TRUE(panel.controller.lastAnchor());
    const QRect card = *panel.controller.lastAnchor();
    EXPECT_EQ(card, cardPlacement(screens, card.size(), false));
    EXPECT_EQ(card.width(), L2BannerView::cardWidthPx);
    // The window adds its transparent margin around the card.
    EXPECT_EQ(panel.controller.panel()->geometry(),
              card.marginsAdded(QMargins(L2BannerView::marginPx, L2BannerView::marginPx, L2BannerView::marginPx,
                                         L2BannerView::marginPx)));

    panel.controller.showFlash(9.0);
    const QRect flash = panel.controller.panel()->geometry();
    EXPECT_EQ(flash.topRight(), card.topRight());
}

}  // namespace
}  // namespace ostrel
