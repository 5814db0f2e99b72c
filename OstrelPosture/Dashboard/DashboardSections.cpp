/*
 * Builds the day sections of the dashboard as Qt widget trees and chooses the values they show.
 * Figures come from DashboardPresentation, and statCards gathers all five stat cards from today's
 * ledger, the optional previous day and the streak. The section builders return widgets that are
 * either unparented or owned by their own card, and the caller's layout or an explicit setParent
 * takes them over. The trends teaser is built only from fixed sample data.
 */
#include "Dashboard/DashboardSections.hpp"

#include <QGraphicsBlurEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "Copy/Copy.hpp"
#include "DesignSystem/ColourDot.hpp"
#include "DesignSystem/DayGauges.hpp"
#include "DesignSystem/OstColor.hpp"
#include "DesignSystem/OstFont.hpp"
#include "DesignSystem/StyledLabel.hpp"
#include "DesignSystem/Symbols.hpp"
#include "Foundation/Numbers.hpp"

namespace ostrel {
namespace {

using P = DashboardPresentation;

// Truncates toward zero, so 119 s becomes 1 min. Today and yesterday go through the same
// truncation, so their delta compares like with like.
int wholeMinutes(int seconds) {
    return seconds / 60;
}

// Null when there is no display frame, or when the frame is present but not known.
const DerivedFrame* shownKnownFrame(const EngineUpdate& update) {
    const auto& frame = update.displayFrame();
    return frame ? frame->known() : nullptr;
}

// hboxOn installs the box layout on the new widget, which is what boxOf depends on later.
QWidget* hbox(QWidget* parent, int spacing, const QMargins& margins = {}) {
    auto* widget = new QWidget(parent);
    hboxOn(widget, spacing, margins);
    return widget;
}

QWidget* vbox(QWidget* parent, int spacing, const QMargins& margins = {}) {
    auto* widget = new QWidget(parent);
    vboxOn(widget, spacing, margins);
    return widget;
}

// The static cast is only valid on widgets whose layout is a QBoxLayout, as installed by hbox,
// vbox and the other box helpers used in this file.
QBoxLayout* boxOf(QWidget* widget) {
    return static_cast<QBoxLayout*>(widget->layout());
}

}  // namespace

std::array<StatCard::Inputs, 5> DashboardSections::statCards(const EngineUpdate& update,
                                                             const std::optional<DayLedger>& yesterday,
                                                             const StreakInfo& streakInfo) {
    const DayLedger& today = update.todayLedger;
    const auto todayAvg = P::averageLoadKg(today);
    // Yesterday's average is absent when there is no stored previous day or when that day has no
    // loaded sample. loadDelta then yields nothing.
    const auto yesterdayAvg = yesterday ? P::averageLoadKg(*yesterday) : std::nullopt;
    const auto loadDelta = P::loadDelta(todayAvg, yesterdayAvg);
    const int todayHeavyMin = wholeMinutes(today.heavySeconds);
    const auto yesterdayHeavyMin = yesterday ? std::optional<int>(wholeMinutes(yesterday->heavySeconds)) : std::nullopt;
    const auto heavyDelta = P::heavyDelta(todayHeavyMin, yesterdayHeavyMin);
    const auto healthy = P::healthyPct(today);
    // A missing delta becomes no delta line with the neutral tone, so a first day shows no
    // comparison at all.
    const auto deltaText = [](const std::optional<P::Delta>& delta) -> std::optional<QString> {
        if (!delta) return std::nullopt;
        return qstr(delta->text);
    };
    const auto deltaTone = [](const std::optional<P::Delta>& delta) {
        return delta ? delta->tone : DeltaTone::neutral;
    };
    // This needs at least one nudge shown and the unloads to match it exactly. Three shown with
    // three unloads shows the line, while zero shown never does.
    const bool everyNudgeAnswered = today.nudgesShown >= 1 && today.nudgesShown == today.unloads;
    // An em dash stands in for a figure that cannot be computed, such as an average or healthy
    // share with no data.
    const QString dash = QStringLiteral("\u2014");

    // The order of the cards here is the order of the stat row. The healthy and streak cards
    // always show their fixed delta texts with a neutral tone. The nudges card has no unit and
    // keeps the good tone even when its line is absent.
    return {{
        {qstr(Copy::statAvgLoad), todayAvg ? qstr(formatFixed(*todayAvg, 1)) : dash, QStringLiteral("kg"),
         deltaText(loadDelta), deltaTone(loadDelta)},
        {qstr(Copy::statTimeHeavy), QString::number(todayHeavyMin), QStringLiteral("min"), deltaText(heavyDelta),
         deltaTone(heavyDelta)},
        {qstr(Copy::statHealthy), healthy ? QString::number(*healthy) : dash, QStringLiteral("%"),
         qstr(Copy::statHealthyDelta), DeltaTone::neutral},
        {qstr(Copy::statNudges), QStringLiteral("%1 · %2").arg(today.nudgesShown).arg(today.unloads), std::nullopt,
         everyNudgeAnswered ? std::optional<QString>(QStringLiteral("every nudge answered")) : std::nullopt,
         DeltaTone::good},
        {qstr(Copy::statStreak), QString::number(streakInfo.current), QStringLiteral("days"),
         qstr(Copy::statStreakDelta(streakInfo.best)), DeltaTone::neutral},
    }};
}

// Prefers the live load of a known shown frame, then today's average, then fallbackKg. This means
// the scale card always has a weight to place.
double DashboardSections::currentKg(const EngineUpdate& update) {
    if (const DerivedFrame* frame = shownKnownFrame(update)) return frame->loadKg;
    return P::averageLoadKg(update.todayLedger).value_or(fallbackKg);
}

QColor DashboardSections::fatigueColor(const EngineUpdate& update) {
    return DayGauges::fatigueColour(DayGauges::shownZone(update.displayFrame()));
}

QColor DashboardSections::budgetColor(const EngineUpdate& update) {
    // Besides the shown zone, the budget colour also takes the day's load ratio from the fatigue
    // state.
    return DayGauges::budgetColour(DayGauges::shownZone(update.displayFrame()), update.fatigue.dailyLoadRatio);
}

QWidget* DashboardSections::peakBlock(const FatigueState& fatigue, const Calendar& calendar) {
    // The block is built without a parent; the gauges card reparents it when it adds the block.
    QWidget* block = vbox(nullptr, 3, QMargins(20, 0, 20, 0));
    block->setObjectName(QStringLiteral("peakBlock"));
    QBoxLayout* column = boxOf(block);
    column->addWidget(dashLabel(qstr(Copy::dashPeakLabel), OstFont::tracked(OstFont::mono(10, QFont::Bold), 0.7),
                                OstColor::textSubtle, block));
    // With a peak, the block shows the figure, the object and the time. Without one, it shows a
    // large em dash and the empty-day body.
    if (const auto peak = P::peakLine(fatigue, calendar)) {
        QColor unitColour = OstColor::loadHigh;
        // The unit uses the same high-load colour as the figure, at 75% opacity.
        unitColour.setAlphaF(0.75f);
        QWidget* figure = valueUnitRow(qstr(peak->kg), OstFont::mono(26, QFont::Bold), OstColor::loadHigh,
                                       QStringLiteral("kg"), OstFont::mono(13, QFont::DemiBold), unitColour, 3, block);
        figure->setObjectName(QStringLiteral("peakFigure"));
        column->addWidget(figure);
        // The object and time lines keep one line each: the card gives the block the width they need rather than
        // breaking "water-cooler" at its hyphen.
        auto* object = new StyledLabel(
            qstr(Copy::objectComparison(peak->object)),
            TextStyle{.font = OstFont::sans(12.5, QFont::Bold), .colour = OstColor::textStrong, .wraps = false}, block);
        object->setObjectName(QStringLiteral("peakObject"));
        column->addWidget(object);
        auto* at =
            dashLabel(qstr(Copy::dashPeakAt(peak->at)), OstFont::mono(10, QFont::Normal), OstColor::textMuted, block);
        at->setObjectName(QStringLiteral("peakAt"));
        column->addWidget(at);
    } else {
        auto* none = dashLabel(QStringLiteral("\u2014"), OstFont::mono(26, QFont::Bold), OstColor::textSubtle, block);
        // This reuses the "peakFigure" name from the other branch, so a lookup by name finds the
        // figure line in both states.
        none->setObjectName(QStringLiteral("peakFigure"));
        column->addWidget(none);
        auto* body =
            dashWrappingLabel(qstr(Copy::dashEmptyBody), OstFont::sans(11, QFont::Normal), OstColor::textMuted, block);
        body->setObjectName(QStringLiteral("peakEmpty"));
        column->addWidget(body);
    }
    // The trailing stretch keeps the lines packed at the top when the block is taller than its
    // content.
    column->addStretch(1);
    return block;
}

QWidget* DashboardSections::legend(const QColor& colour, const QString& label) {
    QWidget* entry = hbox(nullptr, 4, QMargins(8, 0, 0, 0));
    // The dot and the label are both centred vertically, so the 7-pixel dot lines up with the
    // small mono text.
    boxOf(entry)->addWidget(new ColourDot(colour, 7, entry), 0, Qt::AlignVCenter);
    boxOf(entry)->addWidget(
        dashLabel(label, OstFont::tracked(OstFont::mono(9, QFont::DemiBold), 0.5), OstColor::textMuted, entry), 0,
        Qt::AlignVCenter);
    return entry;
}

QWidget* DashboardSections::timelineCard(const DayLedger& today) {
    // boxOf(card) relies on dashCard giving the card a box layout, here with a spacing of 10.
    DashSurface* card = dashCard(10);
    card->setObjectName(QStringLiteral("timelineCard"));
    QBoxLayout* column = boxOf(card);

    QWidget* header = hbox(card, 8);
    QBoxLayout* headerRow = boxOf(header);
    headerRow->addWidget(
        dashLabel(qstr(Copy::dashTimelineTitle), OstFont::sans(14, QFont::Bold), OstColor::textStrong, header), 0,
        Qt::AlignVCenter);
    headerRow->addStretch(1);
    const std::array<std::pair<std::string_view, QColor>, 4> entries{{
        {Copy::dashLegendUnder, OstColor::loadLow},
        {Copy::dashLegendMid, OstColor::loadMid},
        {Copy::dashLegendHigh, OstColor::loadHigh},
        {Copy::dashLegendAway, OstColor::sand200},
    }};
    // Each legend entry is built unparented, then reparented to the header before the header row
    // takes it.
    for (const auto& [text, colour] : entries) {
        QWidget* entry = legend(colour, qstr(text));
        entry->setParent(header);
        headerRow->addWidget(entry, 0, Qt::AlignVCenter);
    }
    column->addWidget(header);

    // P::timeline yields nothing when no bucket starts inside the day, and the card then shows the
    // empty title and body instead of a chart.
    if (const auto timeline = P::timeline(today)) {
        // The chart is scaled to the fixed 5.4 to 27 kg range, so timelines from different days
        // share one scale.
        auto* chart = new LoadSparkline(timeline->bars, qstr(timeline->start), qstr(timeline->end), timelineMaxKg,
                                        timelineMinKg, card);
        chart->setObjectName(QStringLiteral("timelineChart"));
        column->addWidget(chart);
    } else {
        QWidget* empty = vbox(card, 4, QMargins(0, 14, 0, 14));
        empty->setObjectName(QStringLiteral("timelineEmpty"));
        auto* title =
            dashLabel(qstr(Copy::dashEmptyTitle), OstFont::sans(13, QFont::Bold), OstColor::textStrong, empty);
        auto* body = dashWrappingLabel(qstr(Copy::dashEmptyBody), OstFont::sans(11.5, QFont::Normal),
                                       OstColor::textMuted, empty, Qt::AlignHCenter | Qt::AlignTop);
        boxOf(empty)->addWidget(title, 0, Qt::AlignHCenter);
        boxOf(empty)->addWidget(body);
        column->addWidget(empty);
    }
    // The footnote is added in both branches, so it always closes the card.
    auto* note = dashWrappingLabel(qstr(Copy::dashTimelineFootnote), OstFont::sans(11, QFont::Normal),
                                   OstColor::textMuted, card);
    note->setObjectName(QStringLiteral("timelineNote"));
    column->addWidget(note);
    return card;
}

QWidget* DashboardSections::statRow(const EngineUpdate& update, const std::optional<DayLedger>& yesterday,
                                    const StreakInfo& streakInfo) {
    QWidget* row = hbox(nullptr, 10);
    row->setObjectName(QStringLiteral("statRow"));
    const auto cards = statCards(update, yesterday, streakInfo);
    for (std::size_t i = 0; i < cards.size(); ++i) {
        auto* card = new StatCard(cards[i], row);
        // The cards are named statCard0 to statCard4, in the order statCards returns them.
        card->setObjectName(QStringLiteral("statCard%1").arg(i));
        // Equal shares of the row, whatever each card's figure needs; each card as tall as its own content,
        // centred in the row's height.
        card->setMinimumWidth(0);
        boxOf(row)->addWidget(card, 1, Qt::AlignVCenter);
    }
    return row;
}

QWidget* DashboardSections::scaleCard(double kg) {
    // The scale card sets up its own layout: fixed 16-pixel margins, a text column fixed at 180
    // pixels, and a strip that takes the rest of the width through stretch 1.
    DashSurface* card = new DashSurface(DashSurface::card());
    card->setObjectName(QStringLiteral("scaleCard"));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(18);
    QWidget* text = vbox(card, 3);
    text->setFixedWidth(180);
    boxOf(text)->addWidget(
        dashLabel(qstr(Copy::dashScaleTitle), OstFont::sans(14, QFont::Bold), OstColor::textStrong, text));
    boxOf(text)->addWidget(
        dashWrappingLabel(qstr(Copy::dashScaleBody), OstFont::sans(11.5, QFont::Normal), OstColor::textMuted, text));
    row->addWidget(text, 0, Qt::AlignVCenter);
    auto* strip = new ObjectScaleStrip(kg, card);
    strip->setObjectName(QStringLiteral("scaleStrip"));
    row->addWidget(strip, 1, Qt::AlignVCenter);
    return card;
}

std::vector<std::optional<double>> DashboardTrends::trendPlaceholder() {
    std::vector<std::optional<double>> series;
    series.reserve(28);
    // Gives values from 8 to 18. For example, position 0 gives 8, position 1 gives 8 + 7 = 15, and
    // position 2 gives 8 + 14 mod 11 = 11.
    for (int position = 0; position < 28; ++position) series.emplace_back(8 + (7 * position) % 11);
    return series;
}

QWidget* DashboardTrends::insight(const QString& title, const QString& body) {
    auto* tile = new DashSurface({OstColor::surfaceCard, OstColor::borderSubtle, 14, 1.0});
    auto* column = new QVBoxLayout(tile);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(3);
    column->addWidget(
        dashLabel(title, OstFont::tracked(OstFont::mono(9, QFont::Bold), 0.7), OstColor::textSubtle, tile));
    column->addWidget(dashWrappingLabel(body, OstFont::sans(12.5, QFont::Bold), OstColor::textStrong, tile));
    // With an expanding horizontal policy and stretch 1 in the tiles row, the three tiles share
    // the width equally.
    tile->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return tile;
}

QWidget* DashboardTrends::trendsLocked() {
    DashSurface* card = dashCard(10);
    card->setObjectName(QStringLiteral("trendsCard"));
    QBoxLayout* column = boxOf(card);

    QWidget* header = hbox(card, 8);
    boxOf(header)->addWidget(
        dashLabel(qstr(Copy::dashTrendsTitle), OstFont::sans(14, QFont::Bold), OstColor::textStrong, header), 0,
        Qt::AlignVCenter);
    boxOf(header)->addStretch(1);
    boxOf(header)->addWidget(
        dashLabel(qstr(Copy::dashTrendsDotted), OstFont::tracked(OstFont::mono(9, QFont::DemiBold), 0.5),
                  OstColor::textSubtle, header),
        0, Qt::AlignVCenter);
    column->addWidget(header);

    // The chart alone is blurred; the lock and its line lie sharp over it in the same cell.
    auto* preview = new QWidget(card);
    // The chart and the lock share grid cell (0, 0), so the lock overlays the blurred chart
    // without taking space of its own.
    auto* stack = new QGridLayout(preview);
    stack->setContentsMargins(0, 0, 0, 0);
    auto* chart = new LoadSparkline(trendPlaceholder(), std::nullopt, std::nullopt, DashboardSections::timelineMaxKg,
                                    DashboardSections::timelineMinKg, preview);
    chart->setObjectName(QStringLiteral("trendsChart"));
    // The blur is the chart's graphics effect, so only the chart is blurred and the lock stays
    // sharp.
    auto* blur = new QGraphicsBlurEffect(chart);
    blur->setBlurRadius(5);
    chart->setGraphicsEffect(blur);
    stack->addWidget(chart, 0, 0);
    QWidget* lock = vbox(preview, 4);
    lock->setObjectName(QStringLiteral("trendsLock"));
    auto* symbol = new QLabel(lock);
    // The pixmap is rendered for the lock's device pixel ratio at the time of construction.
    symbol->setPixmap(symbolPixmap("lock", 14, OstColor::textMuted, lock->devicePixelRatioF()));
    boxOf(lock)->addWidget(symbol, 0, Qt::AlignHCenter);
    boxOf(lock)->addWidget(
        dashLabel(QStringLiteral("Trends arrive with Pro"), OstFont::sans(13, QFont::Bold), OstColor::textStrong, lock),
        0, Qt::AlignHCenter);
    // The lock is created after the chart within the same parent, so it paints above the chart,
    // centred in the shared cell.
    stack->addWidget(lock, 0, 0, Qt::AlignCenter);
    column->addWidget(preview);

    QWidget* tiles = hbox(card, 10);
    tiles->setObjectName(QStringLiteral("trendsTiles"));
    // These titles and bodies are fixed samples; nothing here is computed from the page's data.
    const std::array<std::pair<const char*, const char*>, 3> samples{{
        {"MOST COMMON PATTERN", "Forward head · 62% of heavy time"},
        {"LEANING LEFT", "21% · mostly after 15:00"},
        {"SHOULDER TILT", "17% · slight right drop"},
    }};
    for (const auto& [title, body] : samples) {
        QWidget* tile = insight(QString::fromUtf8(title), QString::fromUtf8(body));
        tile->setParent(tiles);
        boxOf(tiles)->addWidget(tile, 1);
    }
    column->addWidget(tiles);
    return card;
}

}  // namespace ostrel
