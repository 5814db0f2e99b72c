/*
 * Checks dashboard widgets through both computed geometry and grabbed pixels. LoadSparkline turns
 * load values into bar heights, fills and rectangles; ObjectScaleStrip chooses and draws the tile
 * for a load; StatCard lays out its value, unit and delta lines. Pixel checks read the background
 * from the grabbed image itself and blend expected colours over it with `over`, so they do not
 * depend on the page colour.
 */
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QLabel>
#include <cmath>

#include "Dashboard/DashboardComponents.hpp"
#include "DesignSystem/OstColor.hpp"
#include "DesignSystem/StyledLabel.hpp"
#include "Grab.hpp"
#include "TextInk.hpp"

namespace ostrel {
namespace {

// The expected fill of a drawn bar: the band colour with the sparkline's bar opacity as alpha.
QColor withBarOpacity(QColor colour) {
    colour.setAlphaF(static_cast<float>(LoadSparkline::barOpacity));
    return colour;
}

// `colour` at `opacity` over an opaque background.
QColor over(const QColor& background, const QColor& colour, double opacity) {
    // Per-channel linear blend rounded to nearest. For example, background 255, colour 0 and
    // opacity 0.35 give 255 × 0.65 + 0.5 = 166.25, which becomes 166.
    const auto mix = [&](int b, int c) { return static_cast<int>(b * (1 - opacity) + c * opacity + 0.5); };
    return QColor(mix(background.red(), colour.red()), mix(background.green(), colour.green()),
                  mix(background.blue(), colour.blue()));
}

TEST(DashboardComponentsTest, SparklineHeightsHaveAFloorAndACeiling) {
    // Range 5.4 to 27: 16.2 gives (16.2 - 5.4) / 21.6 = 0.5. 30 is clamped to 1.0. 5.4 and 2.0 sit
    // on the 0.16 floor. A missing value gets the lower 0.12 in the surfaceInset fill.
    const auto bars = LoadSparkline::barsFor({5.4, 16.2, 30.0, std::nullopt, 2.0}, 27, 5.4);
    ASSERT_EQ(bars.size(), 5u);
    EXPECT_DOUBLE_EQ(bars[0].heightFraction, 0.16);
    EXPECT_DOUBLE_EQ(bars[1].heightFraction, 0.5);
    EXPECT_DOUBLE_EQ(bars[2].heightFraction, 1.0);
    EXPECT_DOUBLE_EQ(bars[3].heightFraction, 0.12);
    EXPECT_EQ(bars[3].fill, OstColor::surfaceInset);
    EXPECT_DOUBLE_EQ(bars[4].heightFraction, 0.16);
}

TEST(DashboardComponentsTest, SparklineWithAnEmptyRangeDrawsFullOrFloorBars) {
    // With min equal to max, a value above 12 fills the whole height, while a value at or below it
    // sits on the floor.
    const auto bars = LoadSparkline::barsFor({12.0, 12.5, 11.0}, 12.0, 12.0);
    EXPECT_DOUBLE_EQ(bars[0].heightFraction, 0.16);
    EXPECT_DOUBLE_EQ(bars[1].heightFraction, 1.0);
    EXPECT_DOUBLE_EQ(bars[2].heightFraction, 0.16);
}

// Each band includes its lower edge: 12.0 is already mid and 20.0 already high.
TEST(DashboardComponentsTest, SparklineBandsChangeColourAtExactly12And20) {
    const struct {
        double kg;
        QColor colour;
    } cases[] = {
        {11.99, OstColor::loadLow}, {12.0, OstColor::loadMid}, {19.99, OstColor::loadMid}, {20.0, OstColor::loadHigh}};
    for (const auto& c : cases) {
        EXPECT_EQ(LoadSparkline::barsFor({c.kg}, 27, 5.4).front().fill, withBarOpacity(c.colour)) << c.kg;
    }
}

TEST(DashboardComponentsTest, SparklineDrawsEachBarAtItsHeightAndLabelsOnlyWhenGiven) {
    // The "08:30" label adds height below the 56 px bar area, and every bar stands on its bottom
    // edge.
    LoadSparkline chart({5.4, 16.2, std::nullopt, 30.0}, QStringLiteral("08:30"), std::nullopt, 27, 5.4);
    chart.resize(400, chart.sizeHint().height());
    const QImage image = test::grabWidget(chart);
    EXPECT_GT(chart.height(), LoadSparkline::barsHeightPx);
    const QColor background = test::pixelAt(image, 0, 0);
    const QColor expected[] = {over(background, OstColor::loadLow, LoadSparkline::barOpacity),
                               over(background, OstColor::loadMid, LoadSparkline::barOpacity), OstColor::surfaceInset,
                               over(background, OstColor::loadHigh, LoadSparkline::barOpacity)};
    for (std::size_t i = 0; i < 4; ++i) {
        const QRectF bar = chart.barRect(i);
        EXPECT_DOUBLE_EQ(bar.bottom(), LoadSparkline::barsHeightPx);
        const int x = static_cast<int>(bar.center().x());
        // Just inside the top of the bar it has the bar's colour; just above it the background.
        EXPECT_TRUE(test::colourNear(test::pixelAt(image, x, static_cast<int>(bar.top()) + 3), expected[i])) << i;
        // Skipped when the bar starts at the very top, because there is no background above it to
        // sample.
        if (bar.top() >= 2) {
            EXPECT_TRUE(test::colourNear(test::pixelAt(image, x, static_cast<int>(bar.top()) - 2), background)) << i;
        }
    }
    EXPECT_DOUBLE_EQ(chart.barRect(0).height(), 56 * 0.16);
    EXPECT_DOUBLE_EQ(chart.barRect(1).height(), 28.0);
    EXPECT_DOUBLE_EQ(chart.barRect(2).height(), 56 * 0.12);
    EXPECT_DOUBLE_EQ(chart.barRect(3).height(), 56.0);

    // Without labels the widget is exactly as tall as the bar area.
    LoadSparkline bare({10.0}, std::nullopt, std::nullopt, 27, 5.4);
    EXPECT_FALSE(bare.hasLabels());
    EXPECT_EQ(bare.sizeHint().height(), static_cast<int>(LoadSparkline::barsHeightPx));
}

TEST(DashboardComponentsTest, SparklineBarsShareTheWidthWithThreePixelGapsAndNarrowTheGapsForAFullDay) {
    // (306 - 2 × 3) / 3 = 100 px per bar, so the second bar starts at 103.
    LoadSparkline few({10.0, 10.0, 10.0}, std::nullopt, std::nullopt, 27, 5.4);
    few.resize(306, 56);
    EXPECT_DOUBLE_EQ(few.barRect(0).width(), 100.0);
    EXPECT_DOUBLE_EQ(few.barRect(1).left(), 103.0);

    // 287 gaps of 3 px would be 861 px, wider than 804, so the gaps must narrow. Bars still exceed
    // 1 px, a gap remains, and the last bar fits.
    LoadSparkline fullDay(std::vector<std::optional<double>>(288, 14.0), std::nullopt, std::nullopt, 27, 5.4);
    fullDay.resize(804, 56);
    const QRectF last = fullDay.barRect(287);
    EXPECT_LE(last.right(), 804.0 + 1e-9);
    EXPECT_GT(fullDay.barRect(0).width(), 1.0);
    EXPECT_LT(fullDay.barRect(0).right(), fullDay.barRect(1).left());
}

// The tile index and the colour band are chosen separately: 8.5 and 12.0 share tile 1 but get
// different colours.
TEST(DashboardComponentsTest, ScaleStripHighlightsTheObjectOfTheLoadInItsZoneColours) {
    const struct {
        double kg;
        std::size_t current;
        QColor strong, soft;
    } cases[] = {
        {7.9, 0, OstColor::loadLow, OstColor::loadLowSoft},    {8.5, 1, OstColor::loadLow, OstColor::loadLowSoft},
        {12.0, 1, OstColor::loadMid, OstColor::loadMidSoft},   {19.99, 2, OstColor::loadMid, OstColor::loadMidSoft},
        {20.0, 2, OstColor::loadHigh, OstColor::loadHighSoft}, {22.0, 3, OstColor::loadHigh, OstColor::loadHighSoft},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kg);
        ObjectScaleStrip strip(c.kg);
        EXPECT_EQ(strip.currentIndex(), c.current);
        strip.resize(600, strip.sizeHint().height());
        const QImage image = test::grabWidget(strip);
        // Between the first two tiles lies the background.
        const QWidget* firstTile = strip.findChild<QWidget*>(QStringLiteral("scaleTile0"));
        // Sampled 4 px right of the first tile at mid-height, in the gap between tiles.
        const QColor background = test::pixelAt(image, firstTile->geometry().right() + 4, strip.height() / 2);
        for (std::size_t i = 0; i < ObjectScaleStrip::items.size(); ++i) {
            auto* tile = test::findNamed(strip, QStringLiteral("scaleTile%1").arg(i));
            ASSERT_TRUE(tile);
            // Inside the corner of the tile: the soft fill on the current tile, the page behind the others.
            const QPoint inside = tile->geometry().topLeft() + QPoint(6, 6);
            const QColor fill = test::pixelAt(image, inside.x(), inside.y());
            if (i == c.current) {
                EXPECT_TRUE(test::colourNear(fill, c.soft)) << i;
            } else {
                EXPECT_TRUE(test::colourNear(fill, background)) << i;
            }
            // The border on the tile's left edge, halfway down: strong on the current tile, faint on the others.
            const QPoint edge = tile->geometry().topLeft() + QPoint(0, tile->height() / 2);
            const QColor border = test::pixelAt(image, edge.x(), edge.y());
            if (i == c.current) {
                // The wider tolerance allows for antialiasing of the strong border.
                EXPECT_TRUE(test::colourNear(border, c.strong, 40)) << i;
            } else {
                // Other tiles draw borderSubtle at 0.35 over the page.
                EXPECT_TRUE(test::colourNear(border, over(background, OstColor::borderSubtle, 0.35), 10)) << i;
            }
        }
    }
}

TEST(DashboardComponentsTest, StatCardWithoutUnitOrDeltaTakesNoDeltaLine) {
    // With no unit and no delta, neither child widget exists and the card is shorter. Tones map
    // bad to loadHigh, good to brand600 and neutral to textMuted.
    StatCard bare(
        {QStringLiteral("Nudges · unloads"), QStringLiteral("0 · 0"), std::nullopt, std::nullopt, DeltaTone::good});
    StatCard full({QStringLiteral("Average load"), QStringLiteral("13.4"), QStringLiteral("kg"),
                   QStringLiteral("+0.3 kg vs yesterday"), DeltaTone::bad});
    bare.resize(160, bare.sizeHint().height());
    full.resize(160, full.sizeHint().height());
    EXPECT_EQ(bare.findChild<QWidget*>(QStringLiteral("statDelta")), nullptr);
    EXPECT_EQ(bare.findChild<QLabel*>(QStringLiteral("unit")), nullptr);
    EXPECT_LT(bare.sizeHint().height(), full.sizeHint().height());
    auto* delta = test::findNamed<StyledLabel>(full, QStringLiteral("statDelta"));
    ASSERT_TRUE(delta);
    EXPECT_EQ(delta->style().colour, OstColor::loadHigh);
    EXPECT_EQ(deltaToneColor(DeltaTone::good), OstColor::brand600);
    EXPECT_EQ(deltaToneColor(DeltaTone::neutral), OstColor::textMuted);
}

// The healthy-posture delta holds "≥" from a symbol face with a far taller box. Its line stands as the same line
// with "=" of its own face: as high and in the same place, the card as tall, and the words before the sign drawn on
// the same pixels.
TEST(DashboardComponentsTest, StatDeltasAreLinesOfTheirOwnFace) {
    // What one card render leaves for comparison.
    struct Drawn {
        int cardHeightPx = 0;
        QRect deltaRect;  // in the card
        QFont deltaFont;
        QImage card;
    };
    // Builds and grabs a card; an empty Drawn comes back when the delta label is missing, after
    // the EXPECT has recorded it.
    const auto drawn = [](const QString& text) {
        StatCard card({QStringLiteral("Healthy posture"), QStringLiteral("71"), QStringLiteral("%"), text,
                       DeltaTone::neutral});
        card.resize(160, card.sizeHint().height());
        const QImage shot = test::grabWidget(card);
        auto* delta = test::findNamed<StyledLabel>(card, QStringLiteral("statDelta"));
        EXPECT_TRUE(delta && delta->text() == text);
        if (!delta) return Drawn{};
        return Drawn{card.height(), QRect(delta->mapTo(&card, QPoint(0, 0)), delta->size()), delta->font(),
                     shot};
    };
    const QString symbol = QStringLiteral("streak needs ≥ 60%");
    const Drawn withSymbol = drawn(symbol);
    // The same text with "=" in place of "≥", so any difference comes from the symbol's face
    // alone.
    const Drawn withStandIn = drawn(test::withStandIns(symbol, QStringLiteral("≥"), QStringLiteral("=")));
    EXPECT_EQ(withSymbol.cardHeightPx, withStandIn.cardHeightPx);
    EXPECT_EQ(withSymbol.deltaRect, withStandIn.deltaRect);
    // Limits the comparison to the width of the words before the sign, measured with the delta's
    // font.
    QRect words = withSymbol.deltaRect;
    words.setWidth(
        static_cast<int>(QFontMetricsF(withSymbol.deltaFont).horizontalAdvance(QStringLiteral("streak needs"))));
    const QColor background = test::pixelAt(withSymbol.card, words.left(), words.bottom());
    // Guards against an empty region, which would compare equal trivially.
    EXPECT_FALSE(test::inkBounds(withSymbol.card, words, background).isEmpty());
    EXPECT_EQ(withSymbol.card.copy(words), withStandIn.card.copy(words)) << "the words stand where they would";
}

}  // namespace
}  // namespace ostrel
