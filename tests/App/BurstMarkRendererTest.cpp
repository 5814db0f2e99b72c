/*
 * Tests BurstMarkRenderer, which draws the tray icon either as a burst of ellipses or as a number.
 * tint maps a posture state to a colour in colour style and to nullopt in template style, where
 * the caller's panel text colour is used instead. image draws the bare burst, and iconImage and
 * icon draw the burst or the number at each tray size. numberMark returns the layout of the
 * digits, including their bounds, outline and decimal-point rectangle. The tests compare pixels
 * from these calls with each other, helped by the colour checks in GlyphPixels.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <string>
#include <vector>

#include "DesignSystem/OstColor.hpp"
#include "GlyphPixels.hpp"
#include "Grab.hpp"
#include "MenuBar/BurstMarkRenderer.hpp"

namespace ostrel::test {
namespace {

// Pixels of `colour` in the middle of the square, where the glyph has no ink.
int inkInCentre(const QImage& image, const QColor& colour) {
    // Scans rows from 3/8 to 5/8 of the height and columns from 3/10 to 7/10 of the width, with
    // integer division. At 32 px that is rows 12–19 and columns 9–21.
    int count = 0;
    for (int y = image.height() * 3 / 8; y < image.height() * 5 / 8; ++y) {
        for (int x = image.width() * 3 / 10; x < image.width() * 7 / 10; ++x) {
            QColor pixel = image.pixelColor(x, y);
            // Faint anti-aliased edges are ignored. The alpha is then set to 255 so that only the
            // hue is compared, within a tolerance of 12.
            const bool solid = pixel.alpha() > 160;
            pixel.setAlpha(255);
            if (solid && colourNear(pixel, colour, 12)) ++count;
        }
    }
    return count;
}

// Template icons draw in the colour passed as panel text, and these tests expect exactly this
// colour back in such icons.
const QColor panelText = colorFromHex("#123456");

// Colour style maps each of the four states to its own design-system colour, while template style
// leaves the colour to the caller.
TEST(BurstMarkRendererTest, TintFollowsStateInColourAndIsNoneInTemplate) {
    const struct {
        PostureState state;
        QColor tint;
    } cases[] = {{PostureState::good, OstColor::loadLow},
                 {PostureState::watch, OstColor::loadMid},
                 {PostureState::heavy, OstColor::loadHigh},
                 {PostureState::unknown, OstColor::stone500}};
    for (const auto& c : cases) {
        EXPECT_EQ(BurstMarkRenderer::tint(c.state, IconStyle::color), c.tint);
        EXPECT_EQ(BurstMarkRenderer::tint(c.state, IconStyle::template_), std::nullopt);
    }
}

TEST(BurstMarkRendererTest, GlyphFillsEveryEllipseWithTheTintOrBlack) {
    // Without a tint the glyph is painted black, which lets the plain image be checked against a
    // fixed colour.
    const QImage tinted = BurstMarkRenderer::image(32, OstColor::loadHigh);
    const QImage plain = BurstMarkRenderer::image(32, std::nullopt);
    ASSERT_EQ(tinted.size(), QSize(32, 32));
    for (const auto& e : BurstMarkRenderer::ellipses) {
        EXPECT_TRUE(ellipseCentrePainted(tinted, e, OstColor::loadHigh));
        EXPECT_TRUE(ellipseCentrePainted(plain, e, Qt::black));
    }
    EXPECT_EQ(tinted.pixelColor(16, 16).alpha(), 0);  // the burst's middle stays clear
}

TEST(BurstMarkRendererTest, IconShowsStateTintAndTemplateTextColourAtEverySize) {
    // Index 2 of the ellipses is used as the top ray. Its centre is tested to show that the burst
    // was drawn.
    const auto& topRay = BurstMarkRenderer::ellipses[2];
    for (PostureState state : {PostureState::good, PostureState::watch, PostureState::heavy, PostureState::unknown}) {
        for (IconStyle style : {IconStyle::color, IconStyle::template_}) {
            // The expected colour is the state tint in colour style and the panel text colour in
            // template style.
            const QColor expected = BurstMarkRenderer::tint(state, style).value_or(panelText);
            const QIcon glyph = BurstMarkRenderer::icon({std::nullopt, state}, style, panelText);
            const QIcon numbered = BurstMarkRenderer::icon({"42", state}, style, panelText);
            // Every size the icon provides is checked, since the pixmap for each size is drawn on
            // its own.
            for (int sizePx : BurstMarkRenderer::iconSizesPx) {
                SCOPED_TRACE(testing::Message() << rawValue(state) << " " << rawValue(style) << " " << sizePx);
                const QImage bare = glyph.pixmap(sizePx, sizePx).toImage();
                const QImage withNumber = numbered.pixmap(sizePx, sizePx).toImage();
                ASSERT_EQ(bare.size(), QSize(sizePx, sizePx));
                ASSERT_EQ(withNumber.size(), QSize(sizePx, sizePx));
                EXPECT_TRUE(ellipseCentrePainted(bare, topRay, expected));
                // The number is one colour and fills the middle of the square.
                const Ink ink = inkOf(withNumber, expected);
                EXPECT_GT(ink.solid, 0);
                // Every solid pixel of the number must be the expected colour, with no second
                // colour mixed in.
                EXPECT_EQ(ink.matching, ink.solid);
                // Ink in the middle shows the number sits in the centre of the square and not only
                // at one edge.
                EXPECT_GT(inkInCentre(withNumber.convertToFormat(QImage::Format_ARGB32), expected), 0);
            }
        }
    }
}

// The numbers the tray shows most (a load with its decimal point, the widest fatigue, a plain one) at the panel
// sizes, in both styles.
struct NumberCase {
    const char* text;
    int sizePx;
    IconStyle style;
};
// Four texts, three sizes and two styles give 24 cases.
std::vector<NumberCase> panelNumberCases() {
    std::vector<NumberCase> cases;
    for (const char* text : {"5.4", "8.5", "100", "42"}) {
        for (int sizePx : {16, 22, 24}) {
            for (IconStyle style : {IconStyle::color, IconStyle::template_}) cases.push_back({text, sizePx, style});
        }
    }
    return cases;
}

int alphaAt(const QImage& image, int x, int y) {
    return image.pixelColor(x, y).alpha();
}

// Ink outside the number's bounds must be clear. Inside the bounds, any pixel where the burst
// would have ink but no digit is near must also be clear, so no ray shows through the number.
TEST(BurstMarkRendererTest, ANumberIsDrawnAloneWithNoBurstRayThroughIt) {
    for (const NumberCase& c : panelNumberCases()) {
        SCOPED_TRACE(testing::Message() << c.text << " at " << c.sizePx << " " << rawValue(c.style));
        const MenuBarPresentation presentation{c.text, PostureState::watch};
        const QColor fill = BurstMarkRenderer::tint(presentation.state, c.style).value_or(panelText);
        // The burst is drawn at the same size and colour as the icon, to find where its ink would
        // fall.
        const QImage icon = BurstMarkRenderer::iconImage(c.sizePx, presentation, c.style, panelText)
                                .convertToFormat(QImage::Format_ARGB32);
        const QImage burst = BurstMarkRenderer::image(c.sizePx, fill).convertToFormat(QImage::Format_ARGB32);
        const BurstMarkRenderer::NumberMark mark = BurstMarkRenderer::numberMark(c.sizePx, c.text);
        ASSERT_FALSE(mark.bounds.isEmpty());
        const QRect textBounds = mark.bounds.toAlignedRect();
        int burstPixelsInText = 0;
        for (int y = 0; y < c.sizePx; ++y) {
            for (int x = 0; x < c.sizePx; ++x) {
                // Anti-aliasing reaches a quarter pixel past the outline.
                const bool digitsThere = mark.outline.intersects(QRectF(x - 0.25, y - 0.25, 1.5, 1.5));
                // Pixels outside the rounded bounds carry no ink at all, so the burst is not drawn
                // around the number.
                if (!textBounds.contains(x, y)) {
                    EXPECT_EQ(alphaAt(icon, x, y), 0) << "ink outside the number at " << x << "," << y;
                } else if (alphaAt(burst, x, y) > 0 && !digitsThere) {
                    // Counts the places where a burst pixel would lie inside the number's box but
                    // away from the digits. Only these places are checked for a clear pixel.
                    ++burstPixelsInText;
                    EXPECT_EQ(alphaAt(icon, x, y), 0) << "a burst pixel inside the number at " << x << "," << y;
                }
            }
        }
        // Without such pixels, the check above would pass without testing anything.
        EXPECT_GT(burstPixelsInText, 0) << "the burst would reach into the number's bounds";
        const Ink ink = inkOf(icon, fill);
        EXPECT_GT(ink.solid, 0);
        EXPECT_EQ(ink.matching, ink.solid);
    }
}

TEST(BurstMarkRendererTest, TheDecimalPointIsASolidDotWithClearSpaceAboveIt) {
    for (const NumberCase& c : panelNumberCases()) {
        // Only "5.4" and "8.5" have a point, which leaves 12 of the 24 cases.
        if (std::string(c.text).find('.') == std::string::npos) continue;
        SCOPED_TRACE(testing::Message() << c.text << " at " << c.sizePx << " " << rawValue(c.style));
        const QImage icon = BurstMarkRenderer::iconImage(c.sizePx, {c.text, PostureState::good}, c.style, panelText)
                                .convertToFormat(QImage::Format_ARGB32);
        const BurstMarkRenderer::NumberMark mark = BurstMarkRenderer::numberMark(c.sizePx, c.text);
        ASSERT_TRUE(mark.decimalPoint.has_value());
        const QPointF centre = mark.decimalPoint->center();
        // The centre pixel of the dot must be nearly opaque. The column through the dot's centre
        // is then checked above it.
        const int x = int(std::floor(centre.x()));
        EXPECT_GE(alphaAt(icon, x, int(std::floor(centre.y()))), 200);
        // Above the point up to the digits' top is empty panel: nothing runs down through it.
        for (int y = int(std::ceil(mark.bounds.top())); y < int(std::floor(mark.decimalPoint->top())) - 1; ++y) {
            // The scan runs from the first full row of the digits to two rows above the dot. For
            // example, with a top of 1.2 and a dot top of 10.6, it covers rows 2 through 8.
            EXPECT_LT(alphaAt(icon, x, y), 64) << "ink above the point at row " << y;
        }
    }
}

// A single digit, "7", is added to the panel texts, so a narrow number is also checked.
TEST(BurstMarkRendererTest, TheNumberTakesTheLargestSizeThatFitsTheSquare) {
    for (const char* text : {"5.4", "8.5", "100", "42", "7"}) {
        for (int sizePx : BurstMarkRenderer::iconSizesPx) {
            SCOPED_TRACE(testing::Message() << text << " at " << sizePx);
            const QRectF bounds = BurstMarkRenderer::numberMark(sizePx, text).bounds;
            EXPECT_TRUE(QRectF(0, 0, sizePx, sizePx).contains(bounds));
            // It meets the square's sides or its top and bottom, less the half pixel kept at each edge.
            EXPECT_GE(std::max(bounds.width(), bounds.height()), sizePx - 1.01);
            EXPECT_NEAR(bounds.center().x(), sizePx / 2.0, 0.51);
        }
    }
}

TEST(BurstMarkRendererTest, IconDrawsTheNumberWithoutItsUnit) {
    // Everything from the first space on is dropped, and a text with no space is returned as it
    // is.
    EXPECT_EQ(BurstMarkRenderer::numberWithoutUnit("8.5 kg"), "8.5");
    EXPECT_EQ(BurstMarkRenderer::numberWithoutUnit("26 lb"), "26");
    EXPECT_EQ(BurstMarkRenderer::numberWithoutUnit("42"), "42");
    const QImage withUnit =
        BurstMarkRenderer::iconImage(32, {"26 lb", PostureState::watch}, IconStyle::color, panelText);
    const QImage bare = BurstMarkRenderer::iconImage(32, {"26", PostureState::watch}, IconStyle::color, panelText);
    // Identical images show that the unit has no effect on what is drawn.
    EXPECT_EQ(withUnit, bare);
}

}  // namespace
}  // namespace ostrel::test
