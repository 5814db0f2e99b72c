#include <gtest/gtest.h>

#include <algorithm>

#include <QFontInfo>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

#include "DesignSystem/OstFont.hpp"

namespace ostrel {
namespace {

TEST(OstFontTest, EachFaceResolvesToItsEmbeddedFamilyAndWeight) {
    struct Case {
        QFont font;
        const char* family;
        int weight;
    };
    const Case cases[] = {
        {OstFont::sans(15.5, QFont::Normal), OstFont::sansFamily, 400},
        {OstFont::sans(13, QFont::DemiBold), OstFont::sansFamily, 600},
        {OstFont::title(), OstFont::sansFamily, 700},
        {OstFont::mono(13, QFont::DemiBold), OstFont::monoFamily, 600},
        {OstFont::loadHero(), OstFont::monoFamily, 700},
        {OstFont::serif(22, QFont::Normal), OstFont::serifFamily, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.family);
        const QFontInfo info(c.font);
        EXPECT_EQ(info.family(), QString::fromLatin1(c.family));
        EXPECT_EQ(info.weight(), c.weight);
    }
}

TEST(OstFontTest, SerifTitlesAreUprightAndOnlyTheirEmphasisIsItalic) {
    QFont emphasis = OstFont::serif(23, QFont::Normal);
    emphasis.setItalic(true);
    const struct {
        const char* text;
        QFont font;
        QFont::Style style;
        int weight;
    } cases[] = {
        {"teaching card lead", OstFont::serif(23, QFont::Normal), QFont::StyleNormal, 400},
        {"teaching card emphasis", emphasis, QFont::StyleItalic, 400},
        {"sign-in title", OstFont::serif(22, QFont::Medium), QFont::StyleNormal, 500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The face actually drawn, not the one asked for.
        const QRawFont drawn = QRawFont::fromFont(c.font);
        ASSERT_TRUE(drawn.isValid());
        EXPECT_EQ(drawn.familyName(), QString::fromLatin1(OstFont::serifFamily));
        EXPECT_EQ(drawn.style(), c.style);
        EXPECT_EQ(drawn.weight(), c.weight);
    }
}

TEST(OstFontTest, SizesAreLogicalPixelsAndStayFractional) {
    EXPECT_DOUBLE_EQ(OstFont::sizePx(OstFont::body()), 15.5);
    EXPECT_DOUBLE_EQ(OstFont::sizePx(OstFont::bodySm()), 13.5);
    // At the 96-dpi reference a 24 px title is 24 px tall text.
    EXPECT_EQ(QFontInfo(OstFont::title()).pixelSize(), 24);
    EXPECT_EQ(QFontInfo(OstFont::loadHero()).pixelSize(), 44);
}

TEST(OstFontTest, MissingMonoFamilyFallsBackToAMonospaceFace) {
    const QFont font = OstFont::face(OstFont::Kind::mono, QStringLiteral("No Such Mono Family"), 13, QFont::Normal);
    const QFontInfo info(font);
    EXPECT_NE(info.family(), QStringLiteral("No Such Mono Family"));
    EXPECT_TRUE(info.fixedPitch()) << info.family().toStdString();
    const QFontMetricsF metrics(font);
    EXPECT_DOUBLE_EQ(metrics.horizontalAdvance(QStringLiteral("i")), metrics.horizontalAdvance(QStringLiteral("W")));
}

TEST(OstFontTest, ArrowsApproximatelyEqualAndCheckMarksHaveGlyphsInEveryFace) {
    const QString symbols = QStringLiteral("→≈✓");
    for (const QFont& font : {OstFont::body(), OstFont::loadMenu(), OstFont::serif(14, QFont::Normal)}) {
        SCOPED_TRACE(font.families().join(',').toStdString());
        QTextLayout layout(symbols, font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        int glyphs = 0;
        const QList<QGlyphRun> runs = layout.glyphRuns();
        for (const QGlyphRun& run : runs) {
            for (quint32 index : run.glyphIndexes()) EXPECT_NE(index, 0u) << "a missing-glyph box";
            glyphs += static_cast<int>(run.glyphIndexes().size());
        }
        EXPECT_EQ(glyphs, symbols.size());
        for (const QChar c : symbols) {
            const bool drawn = std::any_of(runs.begin(), runs.end(),
                                           [c](const QGlyphRun& run) { return run.rawFont().supportsCharacter(c); });
            EXPECT_TRUE(drawn) << "no face of the chain holds U+" << std::hex << static_cast<int>(c.unicode());
        }
    }
}

TEST(OstFontTest, TrackingAddsAbsoluteSpacingBetweenLetters) {
    const QString text = QStringLiteral("EYEBROW");
    const QFont plain = OstFont::eyebrow();
    const QFont tracked = OstFont::tracked(plain, OstFont::trackingEyebrow);
    EXPECT_EQ(tracked.letterSpacingType(), QFont::AbsoluteSpacing);
    const double added = QFontMetricsF(tracked).horizontalAdvance(text) - QFontMetricsF(plain).horizontalAdvance(text);
    EXPECT_NEAR(added, text.size() * OstFont::trackingEyebrow, 0.5);
    const QFont heading = OstFont::tracked(OstFont::title(), OstFont::trackingHeading);
    EXPECT_LT(QFontMetricsF(heading).horizontalAdvance(text), QFontMetricsF(OstFont::title()).horizontalAdvance(text));
}

}  // namespace
}  // namespace ostrel
