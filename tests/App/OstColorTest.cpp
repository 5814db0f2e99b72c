/*
 * Tests the colour tokens. colorFromHex parses "#rrggbb" into opaque RGB channels, falls back to
 * black when a literal does not scan and keeps whatever a partial scan read. The tests also check
 * the preview scrim's exact channels and that each zone gets its own load colour.
 */
#include <gtest/gtest.h>

#include <string>

#include "DesignSystem/OstColor.hpp"

namespace ostrel {
namespace {

TEST(OstColorTest, LiteralsParseIntoOpaqueSrgbChannels) {
    struct Case {
        std::string literal;
        int red, green, blue;
    };
    const Case cases[] = {
        {"#0ba774", 11, 167, 116},
        {"#ffffff", 255, 255, 255},
        {"#000000", 0, 0, 0},
        {"#FfA0b1", 255, 160, 177},
        // A literal that does not scan leaves the value 0: black.
        {"#zz1234", 0, 0, 0},
        {"", 0, 0, 0},
        {"#", 0, 0, 0},
        // The scan stops at the first character that is not a hexadecimal digit.
        {"#12zz", 0, 0, 0x12},
    };
    // "#12zz" reads 0x12 before stopping. As the low byte of the value it lands in blue, leaving
    // red and green at 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.literal);
        const QColor colour = colorFromHex(c.literal);
        // Every result, the failed scans included, is an opaque colour in the RGB spec.
        EXPECT_EQ(colour.spec(), QColor::Rgb);
        // Channels are compared as floats of value/255, so a parse that is off by one step fails.
        EXPECT_FLOAT_EQ(colour.redF(), static_cast<float>(c.red / 255.0));
        EXPECT_FLOAT_EQ(colour.greenF(), static_cast<float>(c.green / 255.0));
        EXPECT_FLOAT_EQ(colour.blueF(), static_cast<float>(c.blue / 255.0));
        EXPECT_FLOAT_EQ(colour.alphaF(), static_cast<float>(1.0));
    }
}

TEST(OstColorTest, PreviewScrimIsTranslucentDarkBrown) {
    const QColor scrim = OstColor::previewScrim;
    EXPECT_FLOAT_EQ(scrim.redF(), static_cast<float>(20 / 255.0));
    EXPECT_FLOAT_EQ(scrim.greenF(), static_cast<float>(16 / 255.0));
    EXPECT_FLOAT_EQ(scrim.blueF(), static_cast<float>(11 / 255.0));
    // Alpha is checked to within 1e-4 rather than exactly, because stored channels are quantised.
    EXPECT_NEAR(scrim.alphaF(), 0.65, 1e-4);
}

TEST(OstColorTest, EachZoneHasItsOwnLoadColour) {
    const QColor good = OstColor::load(Zone::good);
    const QColor watch = OstColor::load(Zone::watch);
    const QColor heavy = OstColor::load(Zone::heavy);
    EXPECT_NE(good, watch);
    EXPECT_NE(watch, heavy);
    EXPECT_NE(good, heavy);
    EXPECT_EQ(good, OstColor::success);
    EXPECT_EQ(watch, OstColor::warning);
    EXPECT_EQ(heavy, OstColor::danger);
    EXPECT_EQ(heavy, QColor(0xef, 0x44, 0x44));
}

}  // namespace
}  // namespace ostrel
