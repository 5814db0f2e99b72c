/*
 * Checks the symbol table and its drawing. Every entry must have a unique name and draw a 24-pixel
 * image with more than ten nearly opaque pixels. Every fully opaque pixel in it must be near the
 * tint. A name outside the table draws nothing. A device pixel ratio multiplies the pixel size. A
 * ".fill" variant covers more than twice the solid pixels of its outline.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "DesignSystem/Symbols.hpp"
#include "Grab.hpp"

namespace ostrel {
namespace {

// Pixels the symbol covers almost fully.
int solidPixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) count += image.pixelColor(x, y).alpha() > 200 ? 1 : 0;
    return count;
}

TEST(SymbolsTest, EverySymbolOfTheTableLoadsTinted) {
    const QColor tint(0x0b, 0xa7, 0x74);
    std::set<std::string> names;
    for (const SymbolMapping& mapping : symbolTable()) {
        SCOPED_TRACE(std::string(mapping.name));
        // insert reports false in second when the name is already in the set, which catches a
        // duplicate entry.
        EXPECT_TRUE(names.insert(std::string(mapping.name)).second) << "listed twice";
        const QPixmap pixmap = symbolPixmap(mapping.name, 24, tint);
        ASSERT_FALSE(pixmap.isNull()) << "not drawn: add " << mapping.lucide << " to lucide-icons.txt";
        const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(image.size(), QSize(24, 24));
        EXPECT_GT(solidPixels(image), 10);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                QColor c = image.pixelColor(x, y);
                // Edge pixels that antialiasing made partly transparent are skipped, because their
                // colour is blended and need not match the tint.
                if (c.alpha() < 250) continue;
                c.setAlpha(255);
                ASSERT_TRUE(test::colourNear(c, tint)) << "untinted pixel at " << x << "," << y;
            }
        }
    }
    // The names the interface's views use first.
    for (const char* name : {"lock", "shield", "checkmark", "chevron.right", "xmark", "gearshape"}) {
        EXPECT_TRUE(names.count(name)) << name;
    }
}

TEST(SymbolsTest, UnmappedNameDrawsNothingAndSolidVariantsFill) {
    EXPECT_TRUE(symbolPixmap("no.such.symbol", 16, Qt::black).isNull());

    const QImage outline = symbolPixmap("lock", 16, Qt::black, 2.0).toImage();
    // 16 logical pixels at ratio 2.0 give a 32 by 32 pixel image.
    EXPECT_EQ(outline.size(), QSize(32, 32));
    EXPECT_DOUBLE_EQ(outline.devicePixelRatio(), 2.0);

    const QImage ring = symbolPixmap("leaf", 48, Qt::black).toImage();
    const QImage solid = symbolPixmap("leaf.fill", 48, Qt::black).toImage();
    // For example, an outline with 100 solid pixels needs a filled variant with more than 200.
    EXPECT_GT(solidPixels(solid), 2 * solidPixels(ring));
}

}  // namespace
}  // namespace ostrel
