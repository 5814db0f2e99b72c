/*
 * Tests the nudge card: its words, how it reacts to hover, its size and its buttons. For every
 * kind of nudge, the free bodyTextForNotification, the card's own method and the body label's text
 * all give the same string. Hover, whether it comes from enter and leave events or from
 * initialHovered at the start, hides "now", shows the actions row and the close cross, and grows
 * the card downwards. Only hover changes made through events are reported through onHoverChange.
 * Child widgets are found by their object names, so these tests depend on those names.
 */
#include "Nudge/L2BannerView.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEnterEvent>
#include <string>
#include <vector>

#include "DesignSystem/StyledLabel.hpp"
#include "Grab.hpp"
#include "Settings/AppSettings.hpp"
#include "Settings/SettingsStore.hpp"
#include "TempDir.hpp"

namespace ostrel {
namespace {

TEST(L2BannerViewTest, BodyTextOfEveryKindInKilogramsWhateverTheUnitSetting) {
    // The user reads pounds everywhere else; the nudge's words stay in kilograms.
    test::TempDir dir;
    // The settings file sits in a temporary folder, so setting pounds here touches no real
    // settings.
    AppSettings settings(openSettingsFile(QString::fromStdString((dir.path() / "settings.ini").string())));
    settings.setUnit(WeightUnit::lb);

    struct Case {
        NudgeKind kind;
        std::string text;
    };
    // The weights show how they are rounded: 15.2 shows as 15, 18.0 as 18 and 24.6 as 25, but 7.46
    // shows as 7.5. An agent's message passes through unchanged, markup and ampersand included,
    // and an empty one gives an empty body.
    const std::vector<Case> cases{
        {{NudgeKind::LoadLead{15.2, ReferenceObject::watermelon}},
         "15 kg on your neck — like carrying a watermelon. Sit tall and it comes right off."},
        {{NudgeKind::LoadLead{7.46, ReferenceObject::bowlingBall}},
         "7.5 kg on your neck — like carrying a bowling ball. Sit tall and it comes right off."},
        {{NudgeKind::LoadLead{18.0, ReferenceObject::waterCoolerJug}},
         "18 kg on your neck — like carrying a water-cooler jug. Sit tall and it comes right off."},
        {{NudgeKind::LoadLead{24.6, ReferenceObject::sevenYearOld}},
         "25 kg on your neck — like carrying a 7-year-old child. Sit tall and it comes right off."},
        {{NudgeKind::FatigueRecovery{84}},
         "Fatigue just crossed 84 — weight lands faster than it eases. A minute away brings it down."},
        {{NudgeKind::Agent{"Claude Code", "Long heavy stretch — <b>worth</b> a reset? & more"}},
         "Long heavy stretch — <b>worth</b> a reset? & more"},
        {{NudgeKind::Agent{"Claude Code", ""}}, ""},
        {{NudgeKind::Teaching{}},
         "Lean 23° toward the screen and your neck carries about 15 kg — a watermelon. The number in your tray "
         "is today's fatigue: it climbs while weight stays on, and eases when you step away. Nothing to manage — "
         "just glance at it now and then."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(bodyTextForNotification(c.kind), c.text);
        const L2BannerView view(L2BannerView::Inputs{.kind = c.kind});
        EXPECT_EQ(view.bodyTextForNotification().toStdString(), c.text);
        // The card shows the same words, as written (no markup is read).
        auto* body = test::findNamed<StyledLabel>(view, QStringLiteral("body"));
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->text().toStdString(), c.text);
    }
}

// sendEvent delivers the event at once, so the card has handled the hover before the next check
// runs.
void sendEnter(QWidget& widget) {
    QEnterEvent enter(QPointF(30, 30), QPointF(30, 30), QPointF(30, 30));
    QCoreApplication::sendEvent(&widget, &enter);
}

void sendLeave(QWidget& widget) {
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&widget, &leave);
}

TEST(L2BannerViewTest, HoverShowsTheButtonsAndTheCrossAndReportsIt) {
    std::vector<bool> reported;
    L2BannerView view(L2BannerView::Inputs{.kind = {NudgeKind::FatigueRecovery{84}},
                                           .onHoverChange = [&](bool h) { reported.push_back(h); }});
    view.show();
    auto* now = test::findNamed(view, QStringLiteral("now"));
    auto* actions = test::findNamed(view, QStringLiteral("actions"));
    auto* close = test::findNamed(view, QStringLiteral("close"));
    ASSERT_TRUE(now && actions && close);
    // Before any hover, only "now" shows, and the actions and the cross stay hidden.
    EXPECT_TRUE(now->isVisible());
    EXPECT_FALSE(actions->isVisible());
    EXPECT_FALSE(close->isVisible());

    // Taken after show, so that the geometry after leaving can be compared with it whole, position
    // and size.
    const QRect plain = view.geometry();

    sendEnter(view);
    EXPECT_FALSE(now->isVisible());
    EXPECT_TRUE(actions->isVisible());
    EXPECT_TRUE(close->isVisible());
    // Grown downwards for the buttons' row, from the same top-left corner.
    EXPECT_EQ(view.geometry().topLeft(), plain.topLeft());
    EXPECT_GT(view.height(), plain.height());
    sendLeave(view);
    EXPECT_TRUE(now->isVisible());
    // Leaving restores the card's exact geometry, not just its height.
    EXPECT_EQ(view.geometry(), plain);
    // One report for entering and one for leaving, in that order.
    EXPECT_EQ(reported, (std::vector<bool>{true, false}));
}

TEST(L2BannerViewTest, InitialHoveredLooksHoveredWithoutReporting) {
    int reports = 0;
    L2BannerView view(L2BannerView::Inputs{
        .kind = {NudgeKind::Teaching{}}, .onHoverChange = [&](bool) { ++reports; }, .initialHovered = true});
    view.show();
    EXPECT_TRUE(view.hovered());
    EXPECT_TRUE(test::findNamed(view, QStringLiteral("actions"))->isVisible());
    EXPECT_TRUE(test::findNamed(view, QStringLiteral("close"))->isVisible());
    // Starting hovered is the card's initial state and not a change, so nothing is reported.
    EXPECT_EQ(reports, 0);
}

TEST(L2BannerViewTest, CardIs380WideAndTheBodyAtMostThreeLines) {
    // Twelve copies of the sentence, far more than three lines at the card's width.
    const QString longBody = QString(QStringLiteral("Long heavy stretch while we refactor. ")).repeated(12);
    L2BannerView shortCard(L2BannerView::Inputs{.kind = {NudgeKind::Agent{"agent", "Stretch?"}}});
    L2BannerView longCard(L2BannerView::Inputs{.kind = {NudgeKind::Agent{"agent", longBody.toStdString()}}});
    shortCard.show();
    longCard.show();
    // Both cards have the fixed width whatever their text; a longer text makes the card taller
    // instead.
    EXPECT_EQ(shortCard.width(), L2BannerView::cardWidthPx);
    EXPECT_EQ(longCard.width(), L2BannerView::cardWidthPx);
    EXPECT_GT(longCard.height(), shortCard.height());

    auto* body = test::findNamed<StyledLabel>(longCard, QStringLiteral("body"));
    ASSERT_NE(body, nullptr);
    // The body is cut at three lines, and the third ends with an ellipsis.
    EXPECT_EQ(body->lineCount(body->width()), 3);
    EXPECT_TRUE(body->drawnLine(2).endsWith(QChar(0x2026)));
    // The label's height matches its height for its width, so it is sized to the three lines it
    // draws.
    EXPECT_EQ(body->height(), body->heightForWidth(body->width()));
}

// Collects lines until drawnLine gives an empty string, which marks the end of what is drawn.
QStringList drawnLines(const StyledLabel& label) {
    QStringList lines;
    for (int i = 0; !label.drawnLine(i).isEmpty(); ++i) lines << label.drawnLine(i);
    return lines;
}

// Hovered, the buttons take a row under the text: the title and the body keep every line they had, the buttons
// keep their size, and the card grows downwards to hold them, still 380 px wide.
TEST(L2BannerViewTest, HoveredCardKeepsItsMessage) {
    const std::string longBody = QString(QStringLiteral("Long heavy stretch while we refactor. ")).repeated(12).toStdString();
    // Two short texts and one agent text long enough to be cut at three lines.
    const NudgeKind kinds[] = {{NudgeKind::LoadLead{15.2, ReferenceObject::watermelon}},
                               {NudgeKind::FatigueRecovery{84}},
                               {NudgeKind::Agent{"agent", longBody}}};
    for (const NudgeKind& kind : kinds) {
        L2BannerView plain(L2BannerView::Inputs{.kind = kind});
        L2BannerView hovered(L2BannerView::Inputs{.kind = kind, .initialHovered = true});
        SCOPED_TRACE(plain.bodyTextForNotification().toStdString());
        plain.show();
        hovered.show();
        EXPECT_EQ(hovered.width(), L2BannerView::cardWidthPx);
        EXPECT_GT(hovered.height(), plain.height());

        auto* title = test::findNamed<StyledLabel>(hovered, QStringLiteral("title"));
        auto* body = test::findNamed<StyledLabel>(hovered, QStringLiteral("body"));
        ASSERT_TRUE(title && body);
        EXPECT_EQ(drawnLines(*title), QStringList{QStringLiteral("Ostrel Posture")});
        const QStringList lines = drawnLines(*body);
        EXPECT_EQ(lines, drawnLines(*test::findNamed<StyledLabel>(plain, QStringLiteral("body"))));
        EXPECT_LE(lines.size(), 3);
        // Only the two short texts are compared whole. simplified turns the joins at line breaks
        // back into single spaces.
        if (kind.value.index() != 2) {  // the short texts are shown whole
            EXPECT_EQ(lines.join(QLatin1Char(' ')).simplified(), hovered.bodyTextForNotification());
        }

        // The body's rectangle in the card's own coordinates, so it can be compared with the
        // buttons' rectangles.
        const QRect bodyRect(body->mapTo(&hovered, QPoint(0, 0)), body->size());
        for (const char* name : {"notNow", "falseAlarm"}) {
            auto* button = test::findNamed<QAbstractButton>(hovered, QString::fromLatin1(name));
            ASSERT_NE(button, nullptr);
            const QRect buttonRect(button->mapTo(&hovered, QPoint(0, 0)), button->size());
            // Each button's top is at or below the body's bottom, so the row sits under the text
            // and does not cover it.
            EXPECT_GE(buttonRect.top(), bodyRect.bottom());
            EXPECT_TRUE(hovered.rect().contains(buttonRect));
            // The buttons keep their size hints and are never squeezed below 88 px to fit the
            // width.
            EXPECT_EQ(button->size(), button->sizeHint());
            EXPECT_GE(button->width(), 88);
        }
    }
}

TEST(L2BannerViewTest, ButtonsAndCrossCallTheirActions) {
    std::vector<std::string> calls;
    // Starts hovered so that the buttons and the cross are shown when they are clicked.
    L2BannerView view(L2BannerView::Inputs{.kind = {NudgeKind::Teaching{}},
                                           .onClose = [&] { calls.push_back("close"); },
                                           .onNotNow = [&] { calls.push_back("notNow"); },
                                           .onFalseAlarm = [&] { calls.push_back("falseAlarm"); },
                                           .initialHovered = true});
    view.show();
    for (const char* name : {"notNow", "falseAlarm", "close"}) {
        auto* button = test::findNamed<QAbstractButton>(view, QString::fromLatin1(name));
        ASSERT_NE(button, nullptr);
        button->click();
    }
    // The calls come in click order, one each, so every control is wired to its own action.
    EXPECT_EQ(calls, (std::vector<std::string>{"notNow", "falseAlarm", "close"}));
}

}  // namespace
}  // namespace ostrel
