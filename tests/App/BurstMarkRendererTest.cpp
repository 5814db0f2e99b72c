#include <gtest/gtest.h>

#include <QImage>

#include "DesignSystem/OstColor.hpp"
#include "GlyphPixels.hpp"
#include "Grab.hpp"
#include "MenuBar/BurstMarkRenderer.hpp"

namespace ostrel::test {
namespace {

// Pixels of `colour` in the middle of the square, where the glyph has no ink.
int inkInCentre(const QImage& image, const QColor& colour) {
    int count = 0;
    for (int y = image.height() * 3 / 8; y < image.height() * 5 / 8; ++y) {
        for (int x = image.width() * 3 / 10; x < image.width() * 7 / 10; ++x) {
            QColor pixel = image.pixelColor(x, y);
            const bool solid = pixel.alpha() > 160;
            pixel.setAlpha(255);
            if (solid && colourNear(pixel, colour, 12)) ++count;
        }
    }
    return count;
}

const QColor panelText = colorFromHex("#123456");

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
    const auto& topRay = BurstMarkRenderer::ellipses[2];
    for (PostureState state : {PostureState::good, PostureState::watch, PostureState::heavy, PostureState::unknown}) {
        for (IconStyle style : {IconStyle::color, IconStyle::template_}) {
            const QColor expected = BurstMarkRenderer::tint(state, style).value_or(panelText);
            const QIcon glyph = BurstMarkRenderer::icon({std::nullopt, state}, style, panelText);
            const QIcon numbered = BurstMarkRenderer::icon({"42", state}, style, panelText);
            for (int sizePx : BurstMarkRenderer::iconSizesPx) {
                SCOPED_TRACE(testing::Message() << rawValue(state) << " " << rawValue(style) << " " << sizePx);
                const QImage bare = glyph.pixmap(sizePx, sizePx).toImage();
                const QImage withNumber = numbered.pixmap(sizePx, sizePx).toImage();
                ASSERT_EQ(bare.size(), QSize(sizePx, sizePx));
                ASSERT_EQ(withNumber.size(), QSize(sizePx, sizePx));
                EXPECT_TRUE(ellipseCentrePainted(bare, topRay, expected));
                // Glyph and number are one colour, and the number sits in the glyph's empty middle.
                const Ink ink = inkOf(withNumber, expected);
                EXPECT_GT(ink.solid, 0);
                EXPECT_EQ(ink.matching, ink.solid);
                EXPECT_GT(inkInCentre(withNumber.convertToFormat(QImage::Format_ARGB32), expected), 0);
            }
        }
    }
}

TEST(BurstMarkRendererTest, NumberIsCutOutOfTheGlyphAndFitsTheSquare) {
    const int sizePx = 48;
    const QImage bare =
        BurstMarkRenderer::iconImage(sizePx, {std::nullopt, PostureState::good}, IconStyle::color, panelText)
            .convertToFormat(QImage::Format_ARGB32);
    const QImage wide = BurstMarkRenderer::iconImage(sizePx, {"100", PostureState::good}, IconStyle::color, panelText)
                            .convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(inkInCentre(bare, OstColor::loadLow), 0);
    // The side rays lose pixels to the clear margin around the digits; the widest number spans
    // most of the square's width.
    int cleared = 0;
    int left = sizePx;
    int right = -1;
    for (int y = 0; y < sizePx; ++y) {
        for (int x = 0; x < sizePx; ++x) {
            const bool before = bare.pixelColor(x, y).alpha() > 128;
            const bool after = wide.pixelColor(x, y).alpha() > 128;
            if (before && wide.pixelColor(x, y).alpha() == 0) ++cleared;
            if (after && !before) {  // ink of the digits
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    EXPECT_GT(cleared, 10);
    EXPECT_GT(right - left, sizePx * 3 / 4);
}

TEST(BurstMarkRendererTest, IconDrawsTheNumberWithoutItsUnit) {
    EXPECT_EQ(BurstMarkRenderer::numberWithoutUnit("8.5 kg"), "8.5");
    EXPECT_EQ(BurstMarkRenderer::numberWithoutUnit("26 lb"), "26");
    EXPECT_EQ(BurstMarkRenderer::numberWithoutUnit("42"), "42");
    const QImage withUnit =
        BurstMarkRenderer::iconImage(32, {"26 lb", PostureState::watch}, IconStyle::color, panelText);
    const QImage bare = BurstMarkRenderer::iconImage(32, {"26", PostureState::watch}, IconStyle::color, panelText);
    EXPECT_EQ(withUnit, bare);
}

}  // namespace
}  // namespace ostrel::test
