/*
 * Tests the DashboardView page and the DashboardWindowController that hosts it. Page tests build a
 * view in UTC through `page`, flush posted events, and inspect children by object name. They cover
 * the live badge, the date line, the hero card and its gauges, the peak lines, section order and
 * scrolling, and keyboard focus. Controller tests check that a second show replaces the window
 * with one holding the newer figures, and that refresh updates an open window in place but leaves
 * a closed one closed. They also check that Escape closes the window and where placement puts it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetricsF>
#include <QLabel>
#include <QLocale>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest/QTest>
#include <cmath>

#include "Dashboard/DashboardFixtures.hpp"
#include "Dashboard/DashboardView.hpp"
#include "Dashboard/DashboardWidgets.hpp"
#include "Dashboard/DashboardWindowController.hpp"
#include "DesignSystem/OstColor.hpp"
#include "DesignSystem/StyledLabel.hpp"
#include "Grab.hpp"
#include "LabelTexts.hpp"
#include "ScopedOverrides.hpp"

namespace ostrel {
namespace {

// The default calendar here; its local hours and minutes are the UTC ones.
const FixedOffsetCalendar utc(0);

// The instant at the given hour and minute of a day on the UTC calendar.
Instant at(CivilDate date, int hour, int minute) {
    return addSeconds(utc.startOfDay(date), (hour * 60 + minute) * 60.0);
}

// Builds a view with no previous day and an empty streak. It then processes events, so anything
// posted during construction is handled before the test inspects the view.
std::unique_ptr<DashboardView> page(const EngineUpdate& update, Instant now = at({2026, 7, 14}, 9, 5)) {
    auto view = std::make_unique<DashboardView>(update, std::nullopt, StreakInfo{}, now, utc);
    QCoreApplication::processEvents();
    return view;
}

// Only the Monitoring run state shows the live badge; the date line is present in every state.
TEST(DashboardViewTest, LiveBadgeOnlyWhileMonitoring) {
    const struct {
        const char* name;
        RunState state;
        bool badge;
    } cases[] = {
        {"monitoring", RunState{RunState::Monitoring{}}, true},
        {"paused", RunState{RunState::Paused{}}, false},
        {"away", RunState{RunState::Away{}}, false},
        {"low power", RunState{RunState::LowPower{}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EngineUpdate update = DashboardFixtures::empty();
        update.runState = c.state;
        const auto view = page(update);
        EXPECT_EQ(view->findChild<QWidget*>(QStringLiteral("liveBadge")) != nullptr, c.badge);
        EXPECT_TRUE(test::findNamed<QLabel>(*view, QStringLiteral("dateLine")));
    }
}

// Day and month names stay English and the clock stays 24-hour even under a German default locale.
// The page's own date line uses the same text.
TEST(DashboardViewTest, DateLineUsesFixedEnglishNamesAnd24HourClockUnderAnotherLanguage) {
    test::ScopedDefaultLocale german(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(DashboardView::dateLine(at({2025, 6, 1}, 9, 5), utc), QStringLiteral("SUN JUN 1 · 09:05"));
    EXPECT_EQ(DashboardView::dateLine(at({2025, 3, 4}, 14, 5), utc), QStringLiteral("TUE MAR 4 · 14:05"));
    // Local date of the calendar: 23:30 UTC on a Saturday is already Sunday at UTC+2.
    EXPECT_EQ(DashboardView::dateLine(at({2026, 12, 26}, 23, 30), FixedOffsetCalendar(2 * 3600)),
              QStringLiteral("SUN DEC 27 · 01:30"));
    const auto view = page(DashboardFixtures::empty(), at({2025, 6, 1}, 9, 5));
    EXPECT_EQ(test::findNamed<QLabel>(*view, QStringLiteral("dateLine"))->text(), QStringLiteral("SUN JUN 1 · 09:05"));
}

// A known shown frame shows its load to one decimal without a trailing zero, so 9.96 gives 10 and
// 8.44 gives 8.4. It also shows the matching object and the tilt rounded, 17.6 giving 18°. A held
// unknown frame, or no frame at all, shows the cannot-see card and no known card.
TEST(DashboardViewTest, HeroCardShowsTheShownFrameOrCannotSee) {
    DerivedFrame known;
    known.loadKg = 9.96;
    known.tiltDeg = 17.6;
    known.zone = Zone::good;
    DerivedFrame small = known;
    small.loadKg = 8.44;
    const struct {
        const char* name;
        std::optional<PostureFrame> live, held;
        std::optional<QString> figure, object, tilt;
    } cases[] = {
        {"held known, live unknown", PostureFrame{UnknownFrame{}}, PostureFrame{known}, "10", "≈ a watermelon",
         "18° forward tilt · right now"},
        {"small load", PostureFrame{small}, std::nullopt, "8.4", "≈ a bowling ball", "18° forward tilt · right now"},
        {"held unknown, live known", PostureFrame{known}, PostureFrame{UnknownFrame{}}, std::nullopt, std::nullopt,
         std::nullopt},
        {"no frame", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EngineUpdate update = DashboardFixtures::empty();
        update.frame = c.live;
        update.heldFrame = c.held;
        const auto view = page(update);
        if (!c.figure) {
            EXPECT_TRUE(test::findNamed(*view, QStringLiteral("heroUnknown")));
            EXPECT_EQ(view->findChild<QWidget*>(QStringLiteral("heroKnown")), nullptr);
            continue;
        }
        auto* card = test::findNamed<DashSurface>(*view, QStringLiteral("heroKnown"));
        ASSERT_TRUE(card);
        // A good-zone frame fills the card with the soft low-load colour and draws the figure in
        // the low-load colour.
        EXPECT_EQ(card->look().fill, OstColor::loadLowSoft);
        auto* figure = test::findNamed(*card, QStringLiteral("heroFigure"));
        auto* number = test::findNamed<QLabel>(*figure, QStringLiteral("value"));
        EXPECT_EQ(number->text(), *c.figure);
        EXPECT_EQ(number->palette().color(QPalette::WindowText), OstColor::loadLow);
        EXPECT_EQ(test::findNamed<QLabel>(*figure, QStringLiteral("unit"))->text(), QStringLiteral("kg"));
        EXPECT_EQ(test::findNamed<StyledLabel>(*card, QStringLiteral("heroObject"))->text(), *c.object);
        EXPECT_EQ(test::findNamed<StyledLabel>(*card, QStringLiteral("heroTilt"))->text(), *c.tilt);
    }
}

// The fatigue centre is the rounded value (99.5 gives 100, 12.4 gives 12), and its fill is fatigue
// over 100. The budget centre is the ratio as a rounded percent (0.004 gives 0%, 1.3 gives 130%),
// but its fill is clamped at 1.0. With a known heavy frame, fatigue is clay and the budget is lime
// up to full and clay past it. With no frame, both are sand.
TEST(DashboardViewTest, HeroGaugesShowRoundedFiguresAndTheShownFramesColours) {
    const struct {
        double fatigue, ratio;
        bool knownHeavy;
        QString fatigueFigure, budgetFigure;
        double budgetValue;
        QColor fatigueColour, budgetColour;
    } cases[] = {
        {99.5, 0.004, true, "100", "0%", 0.004, OstColor::clay400, OstColor::lime300},
        {62.0, 1.3, true, "62", "130%", 1.0, OstColor::clay400, OstColor::clay400},
        {12.4, 0.78, false, "12", "78%", 0.78, OstColor::sand200, OstColor::sand200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fatigue);
        EngineUpdate update = DashboardFixtures::empty();
        update.fatigue.fatigue = c.fatigue;
        update.fatigue.dailyLoadRatio = c.ratio;
        if (c.knownHeavy) update.frame = PostureFrame{DerivedFrame{.loadKg = 24, .zone = Zone::heavy}};
        const auto view = page(update);
        auto* fatigue = test::findNamed<FillCircle>(*view, QStringLiteral("fatigueGauge"));
        auto* budget = test::findNamed<FillCircle>(*view, QStringLiteral("budgetGauge"));
        ASSERT_TRUE(fatigue && budget);
        EXPECT_EQ(fatigue->inputs().center, c.fatigueFigure);
        EXPECT_DOUBLE_EQ(fatigue->inputs().value, c.fatigue / 100.0);
        EXPECT_EQ(fatigue->inputs().sub, QStringLiteral("of 100"));
        EXPECT_EQ(fatigue->inputs().label, QStringLiteral("Fatigue"));
        EXPECT_EQ(fatigue->inputs().color, c.fatigueColour);
        EXPECT_DOUBLE_EQ(fatigue->inputs().sizePx, 84);
        EXPECT_EQ(budget->inputs().center, c.budgetFigure);
        EXPECT_DOUBLE_EQ(budget->inputs().value, c.budgetValue);
        EXPECT_EQ(budget->inputs().sub, QStringLiteral("used"));
        EXPECT_EQ(budget->inputs().label, QStringLiteral("Daily budget"));
        EXPECT_EQ(budget->inputs().color, c.budgetColour);
    }
}

// On the full fixture page, each line must be at least as wide as its text and shorter than two
// line spacings, and must lie wholly inside the gauges card.
TEST(DashboardViewTest, PeakBlockShowsItsObjectAndTimeLinesWholeOnOneLineEach) {
    const auto view = page(DashboardFixtures::dashboard(utc));
    view->show();
    QCoreApplication::processEvents();
    const auto* card = test::findNamed<QWidget>(*view, QStringLiteral("gaugesCard"));
    // The object line is the kit's label (its "≈" is drawn by a symbol face), the time line a plain one.
    for (const char* name : {"peakObject", "peakAt"}) {
        const auto* line = test::findNamed<QWidget>(*view, QString::fromLatin1(name));
        const QString text = test::labelText(*line);
        SCOPED_TRACE(text.toStdString());
        const QFontMetricsF metrics(line->font());
        // The text advance is fractional, so it is rounded up before comparing with a whole-pixel
        // width.
        EXPECT_GE(line->contentsRect().width(), std::ceil(metrics.horizontalAdvance(text)));
        EXPECT_LT(line->height(), 2 * metrics.lineSpacing());
        const QRect inCard(line->mapTo(card, QPoint(0, 0)), line->size());
        EXPECT_TRUE(card->rect().contains(inCard));
    }
    EXPECT_EQ(test::findNamed<StyledLabel>(*view, QStringLiteral("peakObject"))->text(),
              QStringLiteral("≈ a water-cooler jug"));
}

// The window stays 880×680 while the taller page scrolls with a visible indicator. Sections stand
// top to bottom in this order, each 22 px from the left with the same margin on the right, and the
// header sits 38 px down.
TEST(DashboardViewTest, SectionsStandInOrderAndATallPageScrollsInsideAFixedWindow) {
    const auto view = page(DashboardFixtures::dashboard(utc));
    view->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(view->size(), QSize(880, 680));
    QWidget* pageWidget = view->page();
    int previousBottom = -1;
    for (const char* name : {"header", "heroRow", "timelineCard", "statRow", "scaleCard", "trendsCard", "footnote"}) {
        auto* section = test::findNamed(*pageWidget, QString::fromLatin1(name));
        ASSERT_TRUE(section);
        EXPECT_GT(section->y(), previousBottom) << name;
        EXPECT_EQ(section->x(), 22) << name;
        // The scroll indicator takes no width: the trailing margin is the leading one.
        const int trailingX = section->mapTo(view.get(), QPoint(section->width(), 0)).x();
        EXPECT_EQ(view->width() - trailingX, section->mapTo(view.get(), QPoint(0, 0)).x()) << name;
        previousBottom = section->geometry().bottom();
    }
    EXPECT_EQ(test::findNamed(*pageWidget, QStringLiteral("header"))->y(), 38);
    EXPECT_GT(pageWidget->height(), 680);
    QScrollBar* bar = view->scrollArea()->verticalScrollBar();
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_TRUE(test::findNamed(*view->scrollArea(), QStringLiteral("scrollIndicator"))->isVisibleTo(view.get()));
    bar->setValue(bar->maximum());
    EXPECT_EQ(view->size(), QSize(880, 680));
}

// The page shows no control: its scroll keys work from the start, and Tab finds no stop that shows nothing.
TEST(DashboardViewTest, ScrollKeysMoveThePageAtOnceAndTheAreaIsNoTabStop) {
    const auto view = page(DashboardFixtures::dashboard(utc));
    view->show();
    // The window is made active so that focus can land in it; the scroll area must then hold focus
    // without being a Tab stop.
    QApplication::setActiveWindow(view.get());
    QCoreApplication::processEvents();
    QScrollArea* area = view->scrollArea();
    EXPECT_TRUE(area->hasFocus());
    EXPECT_NE(area->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
    EXPECT_GT(area->verticalScrollBar()->value(), 0);
}

// There is no window before the first show. The first show makes a fixed-size window titled
// Dashboard. A second show replaces it, after which only one top-level widget named
// dashboardWindow exists, and its view holds the newer update.
TEST(DashboardWindowControllerTest, OpeningTwiceLeavesOneWindowWithTheNewerFigures) {
    DashboardWindowController controller(utc);
    EXPECT_EQ(controller.window(), nullptr);
    controller.show(DashboardFixtures::empty(), std::nullopt, StreakInfo{}, false, at({2026, 7, 14}, 9, 5));
    QPointer<QWidget> first = controller.window();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Dashboard"));
    EXPECT_EQ(first->size(), QSize(880, 680));
    EXPECT_EQ(first->minimumSize(), first->maximumSize());
    EXPECT_TRUE(first->isVisible());

    controller.show(DashboardFixtures::dashboard(utc), DashboardFixtures::yesterday(), StreakInfo{6, 11}, false,
                    at({2026, 7, 14}, 15, 40));
    // The old window goes away through a deferred delete, which runs only when these posted events
    // are sent.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    QWidget* second = controller.window();
    ASSERT_TRUE(second);
    auto* view = second->findChild<DashboardView*>();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->update(), DashboardFixtures::dashboard(utc));
    int dashboards = 0;
    for (QWidget* top : QApplication::topLevelWidgets()) dashboards += top->objectName() == "dashboardWindow";
    EXPECT_EQ(dashboards, 1);

    // Closing hides the window; the controller keeps it until the next show.
    second->close();
    // Flushing deferred deletes again checks that closing did not schedule one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(controller.window(), second);
    EXPECT_FALSE(second->isVisible());
}

// The opened window, and again after new figures came, takes the scroll keys at once; Escape closes it as its
// close button does.
TEST(DashboardWindowControllerTest, TheWindowTakesTheScrollKeysAtOnceAndEscapeClosesIt) {
    DashboardWindowController controller(utc);
    controller.show(DashboardFixtures::dashboard(utc), std::nullopt, StreakInfo{}, false, at({2026, 7, 14}, 9, 5));
    QWidget* window = controller.window();
    ASSERT_TRUE(window);
    QApplication::setActiveWindow(window);
    QCoreApplication::processEvents();
    // The scroll area must have focus both on opening and after a refresh has put in new figures.
    for (bool refreshed : {false, true}) {
        SCOPED_TRACE(refreshed);
        if (refreshed) {
            controller.refresh(DashboardFixtures::dashboard(utc), std::nullopt, StreakInfo{}, at({2026, 7, 14}, 9, 6));
            QCoreApplication::processEvents();
        }
        auto* view = window->findChild<DashboardView*>();
        ASSERT_TRUE(view);
        ASSERT_EQ(QApplication::focusWidget(), view->scrollArea());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
        EXPECT_GT(view->scrollArea()->verticalScrollBar()->value(), 0);
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
}

// Refresh keeps the same window at the position it was moved to, and leaves exactly one view,
// visible, holding the new figures. Once the window is closed, a refresh neither shows it again
// nor changes its figures.
TEST(DashboardWindowControllerTest, RefreshPutsNewFiguresIntoTheOpenWindowWhereItStands) {
    DashboardWindowController controller(utc);
    controller.show(DashboardFixtures::empty(), std::nullopt, StreakInfo{}, false, at({2026, 7, 14}, 9, 5));
    QWidget* window = controller.window();
    ASSERT_TRUE(window);
    // Moves the window away from wherever show placed it, so any repositioning by refresh would
    // show up in the check below.
    window->move(window->pos() + QPoint(37, 23));
    const QPoint moved = window->pos();

    controller.refresh(DashboardFixtures::dashboard(utc), DashboardFixtures::yesterday(), StreakInfo{6, 11},
                       at({2026, 7, 14}, 15, 40));
    EXPECT_EQ(controller.window(), window);
    EXPECT_EQ(window->pos(), moved);
    const QList<DashboardView*> views = window->findChildren<DashboardView*>();
    ASSERT_EQ(views.size(), 1);
    EXPECT_EQ(views[0]->update(), DashboardFixtures::dashboard(utc));
    EXPECT_TRUE(views[0]->isVisible());

    // A window the user closed is not brought back.
    window->close();
    controller.refresh(DashboardFixtures::empty(), std::nullopt, StreakInfo{}, at({2026, 7, 14}, 16, 0));
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->findChild<DashboardView*>()->update(), DashboardFixtures::dashboard(utc));
}

// With the flag false, the window is centred in the second rect: (1920 − 880)/2 = 520 across and
// 32 + (1048 − 680)/2 = 216 down. With the flag true, it sits 200 across and 140 down from the
// first rect's origin, giving 1920 + 200 = 2120. With neither rect, those same distances are
// measured from the origin.
TEST(DashboardWindowControllerTest, PlacementCentresOrKeepsTheFixtureDistances) {
    const QSize size(880, 680);
    EXPECT_EQ(DashboardWindowController::placement(size, false, QRect(0, 0, 1920, 1080), QRect(0, 32, 1920, 1048)),
              QPoint(520, 216));
    EXPECT_EQ(DashboardWindowController::placement(size, true, QRect(1920, 0, 2560, 1440), QRect(0, 0, 1920, 1080)),
              QPoint(2120, 140));
    EXPECT_EQ(DashboardWindowController::placement(size, true, std::nullopt, std::nullopt), QPoint(200, 140));
}

}  // namespace
}  // namespace ostrel
