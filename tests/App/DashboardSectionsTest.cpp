/*
 * Tests DashboardSections, the builders of the dashboard's stat row, gauges, peak block and
 * timeline card, and the locked trends card from DashboardTrends. The helpers build a known or
 * unknown posture frame, and an update whose today ledger carries chosen buckets and second
 * counts. Some tests check computed inputs directly: stat card texts, current kilograms and gauge
 * colours. Others build real widgets and find children by object name, so those names are part of
 * what the sections must keep. The layout test grabs the row once to force a layout before it
 * reads any geometry.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <algorithm>
#include <set>

#include "Dashboard/DashboardFixtures.hpp"
#include "Dashboard/DashboardSections.hpp"
#include "DesignSystem/OstColor.hpp"
#include "DesignSystem/StyledLabel.hpp"
#include "Grab.hpp"
#include "LabelTexts.hpp"
#include "MinusSign.hpp"

namespace ostrel {
namespace {

// A known frame with the given load and zone, and the tilt fixed at 20 degrees.
DerivedFrame knownFrame(double kg, Zone zone) {
    DerivedFrame frame;
    frame.loadKg = kg;
    frame.tiltDeg = 20;
    frame.zone = zone;
    return frame;
}

// A frame carrying no readings.
PostureFrame unknownFrame() {
    return PostureFrame{UnknownFrame{}};
}

// Starts from the empty fixture and overrides only today's buckets and counters, so each case sets
// exactly what the stat cards read.
EngineUpdate dayUpdate(std::vector<Bucket5m> buckets, int heavyS, int healthyS, int monitoredS, int nudges,
                       int unloads) {
    EngineUpdate update = DashboardFixtures::empty();
    update.todayLedger.buckets = std::move(buckets);
    update.todayLedger.heavySeconds = heavyS;
    update.todayLedger.healthySeconds = healthyS;
    update.todayLedger.monitoredSeconds = monitoredS;
    update.todayLedger.nudgesShown = nudges;
    update.todayLedger.unloads = unloads;
    return update;
}

TEST(DashboardSectionsTest, StatRowAgainstThePreviousDay) {
    // Today averages 13.0 kg over 719 heavy seconds (11 min); yesterday 13.3 kg over 1080 s (18 min).
    const EngineUpdate update = dayUpdate({{600, 13.0, 14.0, BucketState::watch, 300}}, 719, 2000, 2500, 3, 3);
    DayLedger yesterday = DashboardFixtures::yesterday();
    yesterday.buckets = {{600, 13.3, 14.0, BucketState::watch, 100}};
    yesterday.heavySeconds = 1080;
    const auto cards = DashboardSections::statCards(update, yesterday, StreakInfo{4, 9});

    // Healthy time of 2000 of 2500 s is 80 %, and three unloads for three nudges reads as every
    // nudge answered. Only the load and time cards compare with yesterday, and a drop in either is
    // good. The streak {4, 9} shows 4 now and best 9.
    const StatCard::Inputs expected[] = {
        {"Average load", "13.0", "kg", QString::fromStdString(test::minusSign + "0.3 kg vs yesterday"), DeltaTone::good},
        {"Time heavy", "11", "min", QString::fromStdString(test::minusSign + "7 min vs yesterday"), DeltaTone::good},
        {"Healthy posture", "80", "%", QStringLiteral("streak needs ≥ 60%"), DeltaTone::neutral},
        {"Nudges · unloads", "3 · 3", std::nullopt, QStringLiteral("every nudge answered"), DeltaTone::good},
        {"Streak", "4", "days", QStringLiteral("best 9 — keep 60% healthy"), DeltaTone::neutral},
    };
    for (std::size_t i = 0; i < cards.size(); ++i) EXPECT_EQ(cards[i], expected[i]) << i;
}

// Without a previous day, the load and time cards have no change line and a neutral tone. With no
// monitored time, the healthy share is a dash but keeps its 60 % hint. The nudge card has no
// change text whether there are no nudges, more unloads than nudges, or unanswered nudges.
TEST(DashboardSectionsTest, StatRowWithoutAPreviousDayOrMonitoredTime) {
    const struct {
        const char* name;
        int nudges, unloads;
        std::optional<QString> nudgeDelta;
    } cases[] = {
        {"nothing shown", 0, 0, std::nullopt},
        {"more unloads than nudges", 2, 3, std::nullopt},
        {"some unanswered", 3, 2, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto cards =
            DashboardSections::statCards(dayUpdate({}, 0, 0, 0, c.nudges, c.unloads), std::nullopt, StreakInfo{0, 5});
        EXPECT_EQ(cards[0], (StatCard::Inputs{"Average load", "—", "kg", std::nullopt, DeltaTone::neutral}));
        EXPECT_EQ(cards[1], (StatCard::Inputs{"Time heavy", "0", "min", std::nullopt, DeltaTone::neutral}));
        EXPECT_EQ(cards[2].value, QStringLiteral("—"));
        EXPECT_EQ(cards[2].unit, QStringLiteral("%"));
        EXPECT_EQ(cards[2].delta, QStringLiteral("streak needs ≥ 60%"));
        // The value is always nudges, then unloads, joined by a middle dot.
        EXPECT_EQ(cards[3].value, QStringLiteral("%1 · %2").arg(c.nudges).arg(c.unloads));
        EXPECT_EQ(cards[3].delta, c.nudgeDelta);
        EXPECT_EQ(cards[4], (StatCard::Inputs{"Streak", "0", "days", QStringLiteral("best 5 — keep 60% healthy"),
                                              DeltaTone::neutral}));
    }
}

// Each stat card is as tall as its own content and stands centred in the row, which is as tall as its tallest card:
// on the dashboard's day the streak's change wraps onto two lines, and without a previous day three cards have none.
TEST(DashboardSectionsTest, StatCardsTakeTheirContentsHeightCentredInTheRow) {
    const FixedOffsetCalendar calendar(0);
    const struct {
        const char* name;
        EngineUpdate update;
        std::optional<DayLedger> yesterday;
    } cases[] = {
        {"the dashboard's day", DashboardFixtures::dashboard(calendar), DashboardFixtures::yesterday()},
        {"an empty first day", DashboardFixtures::empty(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The row is owned here because it has no parent; the unique_ptr deletes it along with its
        // cards.
        std::unique_ptr<QWidget> row(DashboardSections::statRow(c.update, c.yesterday, DashboardFixtures::fixtureStreak));
        // About the width the dashboard page gives the row.
        row->resize(836, row->heightForWidth(836));
        test::grabWidget(*row);  // lays the row and its cards out
        std::set<int> heights;
        int tallest = 0;
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(i);
            auto* card = test::findNamed(*row, QStringLiteral("statCard%1").arg(i));
            ASSERT_TRUE(card);
            auto* label = test::findNamed<QLabel>(*card, QStringLiteral("statLabel"));
            auto* figure = test::findNamed(*card, QStringLiteral("statFigure"));
            ASSERT_TRUE(label && figure);
            // Card content is the label, an 8 px gap and the figure, and, when a delta exists,
            // another 8 px gap and the delta's height at its laid-out width. The card adds 16 px
            // above and below.
            int contentPx = label->sizeHint().height() + 8 + figure->sizeHint().height();
            if (auto* delta = card->findChild<QWidget*>(QStringLiteral("statDelta")))
                contentPx += 8 + delta->heightForWidth(delta->width());
            EXPECT_EQ(card->height(), 16 + contentPx + 16);
            // Centred to within half a pixel, which allows for odd height differences.
            EXPECT_NEAR(card->y() + card->height() / 2.0, row->height() / 2.0, 0.5);
            heights.insert(card->height());
            tallest = std::max(tallest, card->height());
        }
        EXPECT_EQ(row->height(), tallest);
        // At least two distinct heights shows the cards are not stretched to the row's height.
        EXPECT_GE(heights.size(), 2u);
    }
}

TEST(DashboardSectionsTest, CurrentLoadAndGaugeColoursFollowTheShownFrame) {
    const std::vector<Bucket5m> day{{600, 10.0, 11.0, BucketState::good, 100},
                                    {605, 14.0, 15.0, BucketState::watch, 300}};
    const struct {
        const char* name;
        std::optional<PostureFrame> live, held;
        double ratio;
        bool withBuckets;
        double kg;
        QColor fatigue, budget;
    } cases[] = {
        {"held known, live unknown", unknownFrame(), PostureFrame{knownFrame(14.2, Zone::watch)}, 0.5, true, 14.2,
         OstColor::sun300, OstColor::lime300},
        {"held unknown wins over a known live frame", PostureFrame{knownFrame(21.0, Zone::heavy)}, unknownFrame(), 0.5,
         true, 13.0, OstColor::sand200, OstColor::sand200},
        {"live good, budget spent", PostureFrame{knownFrame(8.0, Zone::good)}, std::nullopt, 1.3, true, 8.0,
         OstColor::brand200, OstColor::clay400},
        {"live heavy, budget exactly full", PostureFrame{knownFrame(24.0, Zone::heavy)}, std::nullopt, 1.0, false, 24.0,
         OstColor::clay400, OstColor::lime300},
        {"no frame, budget spent", std::nullopt, std::nullopt, 1.3, true, 13.0, OstColor::sand200, OstColor::sand200},
        {"no frame and no buckets", std::nullopt, std::nullopt, 0.0, false, 12.0, OstColor::sand200, OstColor::sand200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EngineUpdate update = dayUpdate(c.withBuckets ? day : std::vector<Bucket5m>{}, 0, 0, 0, 0, 0);
        update.frame = c.live;
        update.heldFrame = c.held;
        update.fatigue.dailyLoadRatio = c.ratio;
        EXPECT_DOUBLE_EQ(DashboardSections::currentKg(update), c.kg);
        EXPECT_EQ(DashboardSections::fatigueColor(update), c.fatigue);
        EXPECT_EQ(DashboardSections::budgetColor(update), c.budget);
    }
}

// The 21.96 kg peak shows as 22.0 in the high-load colour with the jug, and its time is local to
// the UTC calendar. With no peak, the figure is a dash with the empty text and no object line.
TEST(DashboardSectionsTest, PeakBlockShowsThePeakOrTheEmptyText) {
    const FixedOffsetCalendar calendar(0);
    FatigueState fatigue;
    fatigue.peak = PeakRecord{21.96, addSeconds(calendar.startOfDay({2026, 7, 14}), (14 * 60 + 5) * 60.0)};
    std::unique_ptr<QWidget> withPeak(DashboardSections::peakBlock(fatigue, calendar));
    auto* figure = test::findNamed(*withPeak, QStringLiteral("peakFigure"));
    ASSERT_TRUE(figure);
    EXPECT_EQ(test::findNamed<QLabel>(*figure, QStringLiteral("value"))->text(), QStringLiteral("22.0"));
    EXPECT_EQ(test::findNamed<QLabel>(*figure, QStringLiteral("value"))->palette().color(QPalette::WindowText),
              OstColor::loadHigh);
    EXPECT_EQ(test::findNamed<StyledLabel>(*withPeak, QStringLiteral("peakObject"))->text(),
              QStringLiteral("≈ a water-cooler jug"));
    EXPECT_EQ(test::findNamed<QLabel>(*withPeak, QStringLiteral("peakAt"))->text(),
              QStringLiteral("at 14:05 · your heaviest moment"));
    // The empty text must be absent when there is a peak, and the object line absent when there is
    // none.
    EXPECT_EQ(withPeak->findChild<StyledLabel*>(QStringLiteral("peakEmpty")), nullptr);

    std::unique_ptr<QWidget> none(DashboardSections::peakBlock(FatigueState{}, calendar));
    EXPECT_EQ(test::findNamed<QLabel>(*none, QStringLiteral("peakFigure"))->text(), QStringLiteral("—"));
    EXPECT_EQ(test::findNamed<StyledLabel>(*none, QStringLiteral("peakEmpty"))->text(),
              QStringLiteral("Numbers arrive after your first monitored minutes today."));
    EXPECT_EQ(none->findChild<QWidget*>(QStringLiteral("peakObject")), nullptr);
}

// The title, legend and note labels appear whether or not the day has buckets. Only the chart and
// the empty state swap places.
TEST(DashboardSectionsTest, TimelineCardShowsBarsOrItsEmptyStateAndAlwaysTheLegendAndNote) {
    DayLedger empty = DashboardFixtures::empty().todayLedger;
    std::unique_ptr<QWidget> emptyCard(DashboardSections::timelineCard(empty));
    EXPECT_TRUE(emptyCard->findChild<QWidget*>(QStringLiteral("timelineEmpty")));
    EXPECT_EQ(emptyCard->findChild<LoadSparkline*>(QStringLiteral("timelineChart")), nullptr);
    const QStringList texts = test::labelTexts(*emptyCard);
    for (const char* expected : {"Today's load, 5-minute buckets", "UNDER 12 KG", "12–20", "20+", "AWAY",
                                 "Nothing to show yet", "Numbers arrive after your first monitored minutes today.",
                                 "Lunch gap stays blank — away time is never counted as healthy"}) {
        EXPECT_TRUE(texts.contains(QString::fromUtf8(expected))) << expected;
    }

    DayLedger day = empty;
    // Two buckets, at 08:30 and at 08:45, give a chart with time labels.
    day.buckets = {{510, 10.0, 11.0, BucketState::good, 300}, {525, 21.0, 22.0, BucketState::heavy, 300}};
    std::unique_ptr<QWidget> card(DashboardSections::timelineCard(day));
    auto* chart = test::findNamed<LoadSparkline>(*card, QStringLiteral("timelineChart"));
    ASSERT_TRUE(chart);
    EXPECT_TRUE(chart->hasLabels());
    EXPECT_EQ(card->findChild<QWidget*>(QStringLiteral("timelineEmpty")), nullptr);
    EXPECT_TRUE(test::findNamed<StyledLabel>(*card, QStringLiteral("timelineNote")));
}

// The trends card always shows the same 28-value placeholder series. Its chart has no labels and
// carries a graphics effect, while the lock above it carries none. The tiles hold fixed texts.
TEST(DashboardSectionsTest, TrendsCardIsFixedBlurredUnderASharpLock) {
    const auto series = DashboardTrends::trendPlaceholder();
    const std::vector<std::optional<double>> expected{8,  15, 11, 18, 14, 10, 17, 13, 9, 16, 12, 8,  15, 11,
                                                      18, 14, 10, 17, 13, 9,  16, 12, 8, 15, 11, 18, 14, 10};
    EXPECT_EQ(series, expected);
    std::unique_ptr<QWidget> card(DashboardTrends::trendsLocked());
    auto* chart = test::findNamed<LoadSparkline>(*card, QStringLiteral("trendsChart"));
    ASSERT_TRUE(chart);
    EXPECT_FALSE(chart->hasLabels());
    EXPECT_TRUE(chart->graphicsEffect());
    auto* lock = test::findNamed(*card, QStringLiteral("trendsLock"));
    ASSERT_TRUE(lock);
    EXPECT_EQ(lock->graphicsEffect(), nullptr);
    // Tile texts are compared in order: each of the three captions is followed by its line.
    EXPECT_EQ(test::labelTexts(*test::findNamed(*card, QStringLiteral("trendsTiles"))),
              (QStringList{"MOST COMMON PATTERN", "Forward head · 62% of heavy time", "LEANING LEFT",
                           "21% · mostly after 15:00", "SHOULDER TILT", "17% · slight right drop"}));
}

}  // namespace
}  // namespace ostrel
