/*
 * Checks the FillCircle gauge. Its disc fills from the bottom up to a flat chord, with the value
 * clamped to 0 to 1 and NaN read as 0. The figure font is 0.3 of the disc size and the caption
 * font 0.12 of it, with a floor of 9 px. A label wider than the disc widens the widget while the
 * disc stays centred. The gauge presents itself to assistive technology as one element, named by
 * the label and valued by the centre and sub text.
 */
#include "DesignSystem/FillCircle.hpp"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QFontMetricsF>
#include <cmath>
#include <limits>
#include <vector>

#include "DesignSystem/OstColor.hpp"
#include "DesignSystem/OstFont.hpp"
#include "Grab.hpp"

namespace ostrel {
namespace {

const QColor kFill = OstColor::loadMid;

// Which of track and fill a point of the disc shows.
enum class Shows { track, fill, outside };

// Anything within 10 of neither the fill nor the track colour counts as outside, including
// anti-aliased edge pixels.
Shows at(const QImage& image, QPointF p) {
    const QColor c = test::pixelAt(image, static_cast<int>(std::floor(p.x())), static_cast<int>(std::floor(p.y())));
    if (test::colourNear(c, kFill, 10)) return Shows::fill;
    if (test::colourNear(c, OstColor::sand100, 10)) return Shows::track;
    return Shows::outside;
}

TEST(FillCircleTest, TheDiscFillsFromTheBottomUpToAFlatChord) {
    struct Case {
        double value;
        double fraction;
    };
    const std::vector<Case> cases{
        {0, 0}, {0.5, 0.5}, {1.4, 1.0}, {-0.2, 0}, {std::numeric_limits<double>::quiet_NaN(), 0}};
    for (double sizePx : {76.0, 84.0, 40.0}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "size " << sizePx << " value " << c.value);
            // No figure, so the points sampled see only the track and the fill.
            FillCircle gauge(
                {.value = c.value, .center = {}, .label = QStringLiteral("Fatigue"), .color = kFill, .sizePx = sizePx});
            const QImage image = test::grabWidget(gauge);
            const QRectF disc = gauge.discRect();
            // For example, a disc 84 px high with fraction 0.5 puts the chord 42 px above its
            // bottom edge.
            const double chordY = disc.bottom() - c.fraction * disc.height();
            const double x = disc.center().x() + 0.5;
            // Just below and above the chord, at the bottom and top of the disc, and outside it.
            if (c.fraction > 0.05) {
                EXPECT_EQ(at(image, {x, chordY + 2}), Shows::fill);
                EXPECT_EQ(at(image, {x, disc.bottom() - 2}), Shows::fill);
            } else {
                EXPECT_EQ(at(image, {x, disc.bottom() - 2}), Shows::track);
            }
            if (c.fraction < 0.95) {
                EXPECT_EQ(at(image, {x, chordY - 2}), Shows::track);
                EXPECT_EQ(at(image, {x, disc.top() + 2}), Shows::track);
            } else {
                EXPECT_EQ(at(image, {x, disc.top() + 2}), Shows::fill);
            }
            // The chord is flat: off-centre points at the same height agree.
            if (c.fraction > 0.3 && c.fraction < 0.95) {
                EXPECT_EQ(at(image, {disc.left() + disc.width() * 0.25, chordY + 2}), Shows::fill);
                EXPECT_EQ(at(image, {disc.left() + disc.width() * 0.25, chordY - 2}), Shows::track);
            }
            // Never outside the circle: the square's corners stay clear.
            EXPECT_EQ(at(image, {disc.left() + 1, disc.bottom() - 1}), Shows::outside);
            EXPECT_EQ(at(image, {disc.right() - 1, disc.top() + 1}), Shows::outside);
        }
    }
}

TEST(FillCircleTest, TextSizesFollowTheDiscWithACaptionFloor) {
    struct Case {
        double sizePx;
        double figurePx;
        double captionPx;
    };
    // The figure is 0.3 of the disc size, so 76 gives 22.8. The caption is 0.12 of it, so 84 gives
    // 10.08, but 40 would give 4.8, which the floor raises to 9.
    for (const Case& c : {Case{76, 22.8, 9.12}, Case{84, 25.2, 10.08}, Case{40, 12, 9}}) {
        SCOPED_TRACE(c.sizePx);
        const FillCircle gauge({.center = QStringLiteral("62"),
                                .sub = QStringLiteral("of 100"),
                                .label = QStringLiteral("Fatigue"),
                                .color = kFill,
                                .sizePx = c.sizePx});
        EXPECT_NEAR(OstFont::sizePx(gauge.figureFont()), c.figurePx, 1e-9);
        // Qt keeps letter spacing in 64ths of a pixel.
        EXPECT_NEAR(gauge.figureFont().letterSpacing(), -0.02 * c.figurePx, 1.0 / 64);
        EXPECT_NEAR(OstFont::sizePx(gauge.captionFont()), c.captionPx, 1e-9);
        // The label size stays at 12.5 px whatever the disc size.
        EXPECT_NEAR(OstFont::sizePx(FillCircle::labelFont()), 12.5, 1e-9);
    }
}

TEST(FillCircleTest, AWideLabelWidensTheGaugeWithTheDiscCentred) {
    FillCircle gauge({.value = 0.5,
                      .center = QStringLiteral("18%"),
                      .sub = QStringLiteral("used"),
                      .label = QStringLiteral("Daily budget, a rather long label"),
                      .color = kFill,
                      .sizePx = 40});
    const double labelWidth = QFontMetricsF(FillCircle::labelFont()).horizontalAdvance(gauge.inputs().label);
    gauge.resize(gauge.sizeHint());
    // The 40 px disc is narrower than this label, so the width is the label's advance rounded up.
    EXPECT_EQ(gauge.width(), static_cast<int>(std::ceil(labelWidth)));
    EXPECT_NEAR(gauge.discRect().center().x(), gauge.width() / 2.0, 1e-9);
    // The height stacks the disc, the fixed gap and one line of label text, rounded up.
    EXPECT_EQ(gauge.height(), static_cast<int>(std::ceil(40 + FillCircle::labelGapPx +
                                                         QFontMetricsF(FillCircle::labelFont()).height())));
}

TEST(FillCircleTest, OneAccessibleElementWithTheLabelAndTheValue) {
    struct Case {
        std::optional<QString> sub;
        QString value;
    };
    for (const Case& c : {Case{QStringLiteral("of 100"), QStringLiteral("62 of 100")},
                          Case{std::nullopt, QStringLiteral("62")}, Case{QString(), QStringLiteral("62 ")}}) {
        SCOPED_TRACE(c.value.toStdString());
        FillCircle gauge({.value = 0.62,
                          .center = QStringLiteral("62"),
                          .sub = c.sub,
                          .label = QStringLiteral("Fatigue"),
                          .color = kFill});
        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&gauge);
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->text(QAccessible::Name), QStringLiteral("Fatigue"));
        EXPECT_EQ(element->text(QAccessible::Value), c.value);
        // No children, so the figure and captions are not exposed as separate accessible elements.
        EXPECT_EQ(element->childCount(), 0);
    }
}

}  // namespace
}  // namespace ostrel
