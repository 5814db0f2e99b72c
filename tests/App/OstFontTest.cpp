/*
 * Tests the font faces the design system builds. Each face must resolve to its embedded family and
 * weight, and serif titles must draw upright with italic used only for emphasis. Sizes must be
 * fractional logical pixels, a missing mono family must fall back to a fixed-pitch face, and
 * tracking must add absolute spacing. Every non-ASCII character the interface texts use must draw
 * from a real glyph: nonAsciiCharactersOfTheTexts gathers those characters, and inkOf measures
 * drawn ink so that symbols can be compared with a digit.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <QFontInfo>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>
#include <span>
#include <string>

#include "Copy/Copy.hpp"
#include "DesignSystem/OstFont.hpp"
#include "Foundation/Calendar.hpp"
#include "Settings/SettingsView/SettingsLines.hpp"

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
        // QFontInfo reports the face actually matched, so a family that failed to load would show
        // up here under another name.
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
    // sizePx returns the size as a double, keeping the half pixels of 15.5 and 13.5.
    EXPECT_DOUBLE_EQ(OstFont::sizePx(OstFont::bodySm()), 13.5);
    // At the 96-dpi reference a 24 px title is 24 px tall text.
    EXPECT_EQ(QFontInfo(OstFont::title()).pixelSize(), 24);
    EXPECT_EQ(QFontInfo(OstFont::loadHero()).pixelSize(), 44);
}

TEST(OstFontTest, MissingMonoFamilyFallsBackToAMonospaceFace) {
    // A family name that no system has forces the fallback path.
    const QFont font = OstFont::face(OstFont::Kind::mono, QStringLiteral("No Such Mono Family"), 13, QFont::Normal);
    const QFontInfo info(font);
    EXPECT_NE(info.family(), QStringLiteral("No Such Mono Family"));
    EXPECT_TRUE(info.fixedPitch()) << info.family().toStdString();
    const QFontMetricsF metrics(font);
    // Equal advances for "i" and "W" show the face is really monospaced, beyond what the
    // fixedPitch flag claims.
    EXPECT_DOUBLE_EQ(metrics.horizontalAdvance(QStringLiteral("i")), metrics.horizontalAdvance(QStringLiteral("W")));
}

// The characters beyond ASCII that the interface's texts use: the deck's fixed texts and lists, what its builders
// add, and the marks of the MCP audit lines.
QString nonAsciiCharactersOfTheTexts() {
    std::string all;
    // The deck's fixed texts, three item lists and sample outputs of the text builders are joined
    // into one UTF-8 string.
    for (const Copy::Text& text : Copy::allTexts()) all += text.text;
    for (const auto& list : {std::span<const std::string_view>(Copy::subGuardItems),
                             std::span<const std::string_view>(Copy::subRecoveryItems),
                             std::span<const std::string_view>(Copy::acctAddsItems)}) {
        for (std::string_view item : list) all += item;
    }
    // The arguments only make each builder produce its text along with whatever marks it adds.
    all += Copy::objectComparison(ReferenceObject::watermelon) + Copy::peekTiltConf(12, 0.9) +
           Copy::awayEasing(80, 72) + Copy::unloadFlash("1.2 kg");
    const FixedOffsetCalendar utc;
    // Both the approved and the declined audit line are added, since each may carry its own mark.
    for (bool approved : {true, false}) {
        all +=
            SettingsLines::auditLine({instantFromUnixSeconds(1'751'965'920), "alpha", 0.25, approved, "prompt"}, utc);
    }
    QString found;
    for (const QChar c : QString::fromStdString(all)) {
        // Keeps each character above U+007F once, in the order first seen.
        if (c.unicode() > 0x7f && !found.contains(c)) found += c;
    }
    return found;
}

// The bounding box of the ink of `text` drawn alone in `font`.
QRect inkOf(const QString& text, const QFont& font) {
    const QFontMetrics metrics(font);
    // The canvas leaves a line height of room on the left, two above the baseline and one below
    // it, so tall or overhanging glyphs are not clipped.
    QImage image(metrics.horizontalAdvance(text) + 2 * metrics.height(), 3 * metrics.height(),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // drawText places the baseline at this point, two line heights down.
    painter.drawText(QPoint(metrics.height(), 2 * metrics.height()), text);
    painter.end();
    QRect ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Only pixels with alpha over 96 of 255 count, so faint antialiasing does not widen
            // the box. QRect's |= grows the box to cover each counted pixel.
            if (qAlpha(image.pixel(x, y)) > 96) ink |= QRect(x, y, 1, 1);
        }
    }
    return ink;
}

// The faces each draw the digits and the typographic punctuation of the texts themselves; the symbols they lack
// come from a face that holds them and draws them at the text's size: a check mark or a cross as tall as a digit,
// an arrow well wider than one, the mathematical signs no smaller than the digits' width.
TEST(OstFontTest, EveryCharacterOfTheTextsDrawsAtTheTextsSize) {
    const QString characters = nonAsciiCharactersOfTheTexts();
    // Rules of the symbols the faces lack: the least height and width of the ink, in digits' heights and widths.
    const struct {
        QChar c;
        double height, width;
    } symbolRules[] = {
        {QChar(0x2713), 0.8, 0.0},  {QChar(0x2715), 0.8, 0.0},   // check mark, cross
        {QChar(0x2192), 0.0, 1.4},  {QChar(0x2194), 0.0, 1.4},   // arrows
        {QChar(0x2248), 0.0, 0.75}, {QChar(0x2265), 0.7, 0.75},  // approximately equal, at least
    };
    // Each rule's character must still appear in the texts, so a rule cannot outlive its use.
    for (const auto& rule : symbolRules) EXPECT_TRUE(characters.contains(rule.c)) << "the texts no longer use it";
    const struct {
        const char* use;
        QFont font;
    } styles[] = {
        {"audit line", OstFont::mono(10, QFont::Normal)},
        {"footnote", OstFont::mono(10.5, QFont::Normal)},
        {"units", OstFont::mono(13, QFont::DemiBold)},
        {"eyebrow", OstFont::eyebrow()},
        {"caption", OstFont::caption()},
        {"body", OstFont::body()},
        {"unload flash", OstFont::sans(13, QFont::Bold)},
        {"title", OstFont::title()},
        {"serif", OstFont::serif(23, QFont::Normal)},
    };
    for (const auto& style : styles) {
        SCOPED_TRACE(style.use);
        const QRawFont face = QRawFont::fromFont(style.font);
        const QRect digit = inkOf(QStringLiteral("8"), style.font);
        // The digit's ink must be more than 4 px tall for the ratios below to mean anything.
        ASSERT_GT(digit.height(), 4);
        for (const QChar c : QStringLiteral("0123456789") + characters) {
            SCOPED_TRACE(QString(c).toStdString());
            QTextLayout layout(QString(c), style.font);
            layout.beginLayout();
            layout.createLine();
            layout.endLayout();
            const QList<QGlyphRun> runs = layout.glyphRuns();
            // A single character laid out alone must give one run of one glyph. Glyph index 0 is
            // the missing-glyph box.
            ASSERT_EQ(runs.size(), 1);
            ASSERT_EQ(runs.first().glyphIndexes().size(), 1);
            EXPECT_NE(runs.first().glyphIndexes().first(), 0u) << "a missing-glyph box";
            const QRawFont drawnBy = runs.first().rawFont();
            EXPECT_TRUE(drawnBy.supportsCharacter(c)) << drawnBy.familyName().toStdString();
            // A character the style's own face holds must be drawn by that face, and it needs no
            // size rule.
            if (face.supportsCharacter(c)) {
                EXPECT_EQ(drawnBy.familyName(), face.familyName());
                continue;
            }
            const auto rule =
                std::find_if(std::begin(symbolRules), std::end(symbolRules), [c](const auto& r) { return r.c == c; });
            // A character drawn by a fallback face with no rule in the table fails, naming the
            // face that drew it.
            if (rule == std::end(symbolRules)) {
                ADD_FAILURE() << "drawn by " << drawnBy.familyName().toStdString() << ", not by the text's face";
                continue;
            }
            const QRect ink = inkOf(QString(c), style.font);
            // Sizes are measured in multiples of the digit's ink. With an "8" of 10 × 14 px, a
            // check mark needs ink at least 11.2 px tall and an arrow at least 14 px wide.
            EXPECT_GE(ink.height(), rule->height * digit.height()) << drawnBy.familyName().toStdString();
            EXPECT_GE(ink.width(), rule->width * digit.width()) << drawnBy.familyName().toStdString();
        }
    }
}

TEST(OstFontTest, TrackingAddsAbsoluteSpacingBetweenLetters) {
    const QString text = QStringLiteral("EYEBROW");
    const QFont plain = OstFont::eyebrow();
    const QFont tracked = OstFont::tracked(plain, OstFont::trackingEyebrow);
    EXPECT_EQ(tracked.letterSpacingType(), QFont::AbsoluteSpacing);
    const double added = QFontMetricsF(tracked).horizontalAdvance(text) - QFontMetricsF(plain).horizontalAdvance(text);
    // Spacing is added after each letter, so the seven letters of "EYEBROW" gain about seven times
    // the tracking, within half a pixel.
    EXPECT_NEAR(added, text.size() * OstFont::trackingEyebrow, 0.5);
    const QFont heading = OstFont::tracked(OstFont::title(), OstFont::trackingHeading);
    // The title tracked by trackingHeading comes out narrower than the plain title, so that
    // tracking tightens the letters.
    EXPECT_LT(QFontMetricsF(heading).horizontalAdvance(text), QFontMetricsF(OstFont::title()).horizontalAdvance(text));
}

}  // namespace
}  // namespace ostrel
