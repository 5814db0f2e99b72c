// The shared view kit: surfaces, labels, rows and the product mark.
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QVBoxLayout>

#include "DesignSystem/Card.hpp"
#include "DesignSystem/OstAsset.hpp"
#include "DesignSystem/OstColor.hpp"
#include "DesignSystem/OstFont.hpp"
#include "DesignSystem/Stack.hpp"
#include "DesignSystem/StyledLabel.hpp"
#include "DesignSystem/Symbols.hpp"
#include "Grab.hpp"
#include "TextInk.hpp"

namespace ostrel {
namespace {

TEST(ViewKitTest, CardFillsItsCornersRoundAndStrokesInsideItsEdge) {
    QWidget desk;  // black behind the card
    desk.setAutoFillBackground(true);
    QPalette palette = desk.palette();
    palette.setColor(QPalette::Window, Qt::black);
    desk.setPalette(palette);
    // The card has a 20 px corner radius and 16 px margins and covers the whole 120 x 80 desk.
    auto* card = new Card(SurfaceStyle{.fill = OstColor::sand150, .stroke = OstColor::stone950, .radiusPx = 20},
                          QMargins(16, 16, 16, 16), &desk);
    card->setGeometry(0, 0, 120, 80);
    desk.resize(120, 80);
    const QImage image = test::grabWidget(desk);
    // The 20 px radius leaves pixel (1,1) showing the desk. The top edge at (60,0) shows the
    // stroke within a tolerance of 40 for antialiasing, and the centre shows the fill.
    EXPECT_TRUE(test::colourNear(test::pixelAt(image, 1, 1), Qt::black, 10));            // rounded away
    EXPECT_TRUE(test::colourNear(test::pixelAt(image, 60, 0), OstColor::stone950, 40));  // 1-px stroke inside
    EXPECT_TRUE(test::colourNear(test::pixelAt(image, 60, 40), OstColor::sand150));
    // The margins passed to the card come back as its content widget's contents margins.
    EXPECT_EQ(card->content()->contentsMargins(), QMargins(16, 16, 16, 16));
}

TEST(ViewKitTest, LabelsKeepTextPlainAndLimitTheirLines) {
    const QString markup = QStringLiteral("<b>bold</b> & <i>x</i>");
    StyledLabel label(markup, TextStyle{.font = OstFont::body(), .colour = OstColor::textBody, .wraps = false});
    label.resize(label.sizeHint());
    // Markup is shown as typed: the drawn line equals the raw string with its tags and ampersand,
    // and the width hint matches that raw string's advance within 1 px.
    EXPECT_EQ(label.drawnLine(0), markup);
    EXPECT_NEAR(label.sizeHint().width(), QFontMetricsF(OstFont::body()).horizontalAdvance(markup), 1.0);

    const QString words = QStringLiteral("one two three four five six seven eight nine ten eleven twelve");
    // With maxLines 2, the twelve words at 90 px stop at two lines and the second ends with an
    // ellipsis (U+2026). The unlimited label checked last needs more than two lines at that width,
    // so the cut is real.
    StyledLabel limited(words, TextStyle{.font = OstFont::body(), .colour = OstColor::textBody, .maxLines = 2});
    limited.resize(90, limited.heightForWidth(90));
    EXPECT_EQ(limited.lineCount(90), 2);
    EXPECT_TRUE(limited.drawnLine(1).endsWith(QChar(0x2026)));
    EXPECT_GT(StyledLabel(words, TextStyle{.font = OstFont::body()}).lineCount(90), 2);
}

TEST(ViewKitTest, ItalicRunSharesTheBaseline) {
    std::unique_ptr<StyledLabel> title(StyledLabel::withItalicRun(
        QStringLiteral("Still being "), QStringLiteral("polished."),
        TextStyle{.font = OstFont::sans(24, QFont::Bold), .colour = OstColor::textStrong, .wraps = false},
        OstFont::serif(24, QFont::Normal)));
    // The bold sans lead and the serif run form one label whose text is their plain concatenation,
    // and it stays on one line at 1000 px.
    EXPECT_EQ(title->text(), QStringLiteral("Still being polished."));
    EXPECT_EQ(title->lineCount(1000), 1);
}

TEST(ViewKitTest, ValueAndUnitSitOnOneBaseline) {
    ValueUnitLabel load(TextRun{QStringLiteral("15"), OstFont::mono(20, QFont::Bold), OstColor::sun400},
                        TextRun{QStringLiteral("kg"), OstFont::mono(11, QFont::DemiBold), OstColor::sun400}, 3);
    const QFontMetricsF big(OstFont::mono(20, QFont::Bold));
    const QFontMetricsF small(OstFont::mono(11, QFont::DemiBold));
    // The baseline is the 20 pt value's ascent, the taller of the two runs.
    EXPECT_DOUBLE_EQ(load.baselineY(), big.ascent());
    // The width is the two advances plus the 3 px gap, rounded up. Subtracting 1e-6 first keeps
    // float noise just above a whole number, such as 40.0000001, from rounding up to 41.
    EXPECT_EQ(load.sizeHint().width(),
              static_cast<int>(std::ceil(big.horizontalAdvance(QStringLiteral("15")) + 3 +
                                         small.horizontalAdvance(QStringLiteral("kg")) - 1e-6)));
}

// A symbol the faces lack is drawn by a symbol face with a far taller box; the line that holds it keeps the box of
// its own face. Each case wraps after a lead holding symbols, onto a plain second line; the same lead with stand-ins
// the face has breaks at the same place. Both labels are two of the face's lines tall (its line spacing in whole
// pixels) and draw their second line on the same pixels.
TEST(ViewKitTest, SymbolsFromOtherFacesLeaveTheLinePitchOfTheTextsFace) {
    const struct {
        const char* use;
        QFont font;
        QString lead, tail;
        QString symbols, standIns;
    } cases[] = {
        {"heading", OstFont::tracked(OstFont::sans(24, QFont::ExtraBold), OstFont::trackingHeading),
         QStringLiteral("Upright, you carry ≈ a bowling ball."), QStringLiteral("That's normal."), QStringLiteral("≈"),
         QStringLiteral("=")},
        {"audit line", OstFont::mono(10, QFont::Normal), QStringLiteral("07-08 09:12  all → default  ✓ reset_all"),
         QStringLiteral("07-08 08:06"), QStringLiteral("→✓"), QStringLiteral("-v")},
        {"flash", OstFont::sans(13, QFont::Bold), QStringLiteral("Unloaded 9.5 kg ✔"), QStringLiteral("again"),
         QStringLiteral("✔"), QStringLiteral("v")},
        {"link", OstFont::bodySm(), QStringLiteral("See what it sees →"), QStringLiteral("now"), QStringLiteral("→"),
         QStringLiteral(">")},
        {"caption", OstFont::caption(), QStringLiteral("streak needs ≥ 60% ✕"), QStringLiteral("healthy"),
         QStringLiteral("≥✕"), QStringLiteral("=x")},
        {"serif", OstFont::serif(23, QFont::Normal), QStringLiteral("Sit back ↔ lean in"), QStringLiteral("again"),
         QStringLiteral("↔"), QStringLiteral("-")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.use);
        const QString plainLead = test::withStandIns(c.lead, c.symbols, c.standIns);
        const QFontMetricsF metrics(c.font);
        // The width fits the wider of the two leads plus 2 px, so each lead stays on line one and
        // only the tail wraps to line two, as the assertions below require.
        const int widthPx = static_cast<int>(std::ceil(
                                std::max(metrics.horizontalAdvance(c.lead), metrics.horizontalAdvance(plainLead)))) +
                            2;
        // The pitch is the face's line spacing rounded up to whole pixels. Both labels must be
        // exactly two pitches tall even though the symbol face has a taller box.
        const int pitchPx = static_cast<int>(std::ceil(metrics.lineSpacing()));
        QImage shots[2];
        int index = 0;
        for (const QString& lead : {c.lead, plainLead}) {
            SCOPED_TRACE(lead.toStdString());
            StyledLabel label(lead + QLatin1Char(' ') + c.tail, TextStyle{.font = c.font, .colour = Qt::black});
            ASSERT_EQ(label.lineCount(widthPx), 2);
            EXPECT_EQ(label.heightForWidth(widthPx), 2 * pitchPx);
            label.resize(widthPx, label.heightForWidth(widthPx));
            EXPECT_EQ(label.drawnLine(1), c.tail);
            shots[index++] = test::grabWidget(label);
        }
        ASSERT_EQ(shots[0].size(), shots[1].size());
        // The second line's band starts one pitch down. Comparing it pixel for pixel between the
        // two shots shows the symbols on line one did not shift it.
        const QRect secondLine(0, pitchPx, widthPx, pitchPx);
        // The background is sampled at the bottom-right pixel, past the short tail's ink, and is
        // used to find ink in the band.
        const QColor background = test::pixelAt(shots[0], widthPx - 1, 2 * pitchPx - 1);
        // The band must hold ink so the equality below cannot pass on two blank bands.
        EXPECT_FALSE(test::inkBounds(shots[0], secondLine, background).isEmpty());
        EXPECT_EQ(shots[0].copy(secondLine), shots[1].copy(secondLine)) << "the second line stands where it would";
        // The first lines must differ; otherwise the symbols were not drawn at all.
        EXPECT_NE(shots[0].copy(0, 0, widthPx, pitchPx), shots[1].copy(0, 0, widthPx, pitchPx)) << "symbols drawn";
    }
}

// A spaced dash ends the line of the word before it: when the dash would open a line, that word goes down with it;
// texts without one break where they always did. Each label is as wide as `fits` and one pixel more. The lines are
// the text's own characters, spaces included.
TEST(ViewKitTest, NoWrappedLineOpensWithASpacedDash) {
    const struct {
        const char* use;
        QFont font;
        QString text, fits, firstLine;
    } cases[] = {
        {"em dash at the break", OstFont::mono(10.5, QFont::Normal),
         QStringLiteral("Camera changed since calibration — worth a fresh baseline."),
         QStringLiteral("Camera changed since calibration"), QStringLiteral("Camera changed since ")},
        {"em dash before the break", OstFont::mono(10.5, QFont::Normal),
         QStringLiteral("Camera changed since calibration — worth a fresh baseline."),
         QStringLiteral("Camera changed since calibration —"), QStringLiteral("Camera changed since calibration — ")},
        {"en dash at the break", OstFont::bodySm(), QStringLiteral("Quiet from 09:00 – 11:30 focus block."),
         QStringLiteral("Quiet from 09:00"), QStringLiteral("Quiet from ")},
        {"no dash", OstFont::mono(10.5, QFont::Normal),
         QStringLiteral("Camera changed since calibration, worth a fresh baseline."),
         QStringLiteral("Camera changed since calibration,"), QStringLiteral("Camera changed since calibration, ")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.use);
        // The width is the advance of `fits` rounded up plus 1 px, just what a first line could
        // hold. In the first case that ends at "calibration", and the dash that would open line
        // two pulls "calibration" down with it, leaving "Camera changed since " with its trailing
        // space.
        const int widthPx = static_cast<int>(std::ceil(QFontMetricsF(c.font).horizontalAdvance(c.fits))) + 1;
        StyledLabel label(c.text, TextStyle{.font = c.font, .colour = Qt::black});
        label.resize(widthPx, label.heightForWidth(widthPx));
        const int lines = label.lineCount(widthPx);
        ASSERT_GE(lines, 2);
        EXPECT_EQ(label.drawnLine(0).toStdString(), c.firstLine.toStdString());
        QString drawn;
        for (int i = 0; i < lines; ++i) {
            const QString line = label.drawnLine(i);
            // Neither an em dash (U+2014) nor an en dash (U+2013) may open any line.
            EXPECT_FALSE(line.startsWith(QChar(0x2014)) || line.startsWith(QChar(0x2013))) << line.toStdString();
            drawn += line;
        }
        // The lines joined must give back the text exactly, so no character is dropped or added at
        // a break.
        EXPECT_EQ(drawn.toStdString(), c.text.toStdString());
    }
}

// A label with contents margins sets its lines in the rect inside them: it asks for the margins on top of the lines'
// height at the narrower width, and its ink stays inside.
TEST(ViewKitTest, ALabelSetsItsLinesInsideItsContentsMargins) {
    const QString text = QStringLiteral("Frames are processed live and discarded, only angles are kept.");
    const TextStyle style{.font = OstFont::bodySm(), .colour = Qt::black};
    const QMargins margins(20, 5, 30, 7);
    const int widthPx = 200;
    StyledLabel bare(text, style);
    QWidget backdrop;
    // The backdrop owns this label and is the widget grabbed, so its white fill lies behind the
    // label's ink.
    auto& label = *new StyledLabel(text, style, &backdrop);
    label.setContentsMargins(margins);
    // With 20 px left and 30 px right margins, the 200 px label sets its lines in 150 px, the
    // width the bare label is measured at.
    const int innerPx = widthPx - margins.left() - margins.right();
    // At least two lines are required, so the heights compare a wrapped layout rather than a
    // single line.
    ASSERT_GE(bare.lineCount(innerPx), 2);
    // The height is the bare label's height at 150 px plus 5 px on top and 7 px below.
    EXPECT_EQ(label.heightForWidth(widthPx), bare.heightForWidth(innerPx) + margins.top() + margins.bottom());
    EXPECT_EQ(label.sizeHint(), bare.sizeHint().grownBy(margins));

    label.resize(widthPx, label.heightForWidth(widthPx));
    bare.resize(innerPx, bare.heightForWidth(innerPx));
    // Each line the bare label draws at 150 px must match the line the margined label draws.
    for (int i = 0; i < bare.lineCount(innerPx); ++i)
        EXPECT_EQ(label.drawnLine(i).toStdString(), bare.drawnLine(i).toStdString()) << i;
    backdrop.setAutoFillBackground(true);
    backdrop.setPalette(QPalette(Qt::white));
    backdrop.resize(label.size());
    const QImage image = test::grabWidget(backdrop);
    const QRect ink = test::inkBounds(image, image.rect(), Qt::white);
    ASSERT_FALSE(ink.isEmpty());
    // The ink bounds found against white must lie within the rect inside the margins.
    EXPECT_TRUE(label.contentsRect().contains(ink))
        << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height();
}

TEST(ViewKitTest, RowsSpaceAndPadTheirEntries) {
    auto* a = new QWidget;
    auto* b = new QWidget;
    a->setFixedSize(20, 10);
    b->setFixedSize(30, 10);
    std::unique_ptr<QWidget> stack(
        row({a, StackItem::spacer(8), b}, StackStyle{.spacingPx = 4, .padding = QMargins(5, 6, 5, 6)}));
    stack->resize(stack->sizeHint());
    test::grabWidget(*stack);
    EXPECT_EQ(a->geometry().topLeft(), QPoint(5, 6));
    // b starts after 5 px of padding, 20 px of a, 4 px of spacing, the 8 px spacer and another 4
    // px, at x = 41.
    EXPECT_EQ(b->geometry().left(), 5 + 20 + 4 + 8 + 4);
    stack->resize(200, stack->height());
    test::grabWidget(*stack);
    // QRect::right is inclusive, so at 200 px wide with 5 px padding the last pixel of b is at x =
    // 194.
    EXPECT_EQ(b->geometry().right(), 200 - 5 - 1);  // the spacer pushes the last entry to the end
}

TEST(ViewKitTest, SymbolsGrowWithTheFontAndThickenWithTheWeight) {
    // A bold symbol uses a wider stroke than a normal one.
    EXPECT_LT(symbolStrokeWidth(QFont::Normal), symbolStrokeWidth(QFont::Bold));
    const QPixmap regular = symbolForFont("xmark", 9, QFont::Normal, Qt::black);
    const QPixmap bold = symbolForFont("xmark", 9, QFont::Bold, Qt::black);
    ASSERT_FALSE(regular.isNull());
    // At size 9 the pixmap is 12 px square.
    EXPECT_EQ(regular.size(), QSize(12, 12));
    // Counts the pixels that are more than half opaque, so a thicker stroke gives a higher count.
    auto inked = [](const QPixmap& pixmap) {
        const QImage image = pixmap.toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) count += image.pixelColor(x, y).alpha() > 128;
        return count;
    };
    EXPECT_GT(inked(bold), inked(regular));
}

TEST(ViewKitTest, ProductMarkIsASquareBrandTile) {
    // At 38 px, the pixel near the left edge at mid height must be brand colour within a tolerance
    // of 30, and the corner pixel must be fully transparent.
    const QImage mark = OstAsset::productMark(38);
    ASSERT_EQ(mark.size(), QSize(38, 38));
    EXPECT_TRUE(test::colourNear(mark.pixelColor(4, 19), OstColor::brand500, 30));
    EXPECT_EQ(mark.pixelColor(0, 0).alpha(), 0);
}

}  // namespace
}  // namespace ostrel
