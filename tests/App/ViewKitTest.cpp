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

namespace ostrel {
namespace {

TEST(ViewKitTest, CardFillsItsCornersRoundAndStrokesInsideItsEdge) {
    QWidget desk;  // black behind the card
    desk.setAutoFillBackground(true);
    QPalette palette = desk.palette();
    palette.setColor(QPalette::Window, Qt::black);
    desk.setPalette(palette);
    auto* card = new Card(SurfaceStyle{.fill = OstColor::sand150, .stroke = OstColor::stone950, .radiusPx = 20},
                          QMargins(16, 16, 16, 16), &desk);
    card->setGeometry(0, 0, 120, 80);
    desk.resize(120, 80);
    const QImage image = test::grabWidget(desk);
    EXPECT_TRUE(test::colourNear(test::pixelAt(image, 1, 1), Qt::black, 10));            // rounded away
    EXPECT_TRUE(test::colourNear(test::pixelAt(image, 60, 0), OstColor::stone950, 40));  // 1-px stroke inside
    EXPECT_TRUE(test::colourNear(test::pixelAt(image, 60, 40), OstColor::sand150));
    EXPECT_EQ(card->content()->contentsMargins(), QMargins(16, 16, 16, 16));
}

TEST(ViewKitTest, LabelsKeepTextPlainAndLimitTheirLines) {
    const QString markup = QStringLiteral("<b>bold</b> & <i>x</i>");
    StyledLabel label(markup, TextStyle{.font = OstFont::body(), .colour = OstColor::textBody, .wraps = false});
    label.resize(label.sizeHint());
    EXPECT_EQ(label.drawnLine(0), markup);
    EXPECT_NEAR(label.sizeHint().width(), QFontMetricsF(OstFont::body()).horizontalAdvance(markup), 1.0);

    const QString words = QStringLiteral("one two three four five six seven eight nine ten eleven twelve");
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
    EXPECT_EQ(title->text(), QStringLiteral("Still being polished."));
    EXPECT_EQ(title->lineCount(1000), 1);
}

TEST(ViewKitTest, ValueAndUnitSitOnOneBaseline) {
    ValueUnitLabel load(TextRun{QStringLiteral("15"), OstFont::mono(20, QFont::Bold), OstColor::sun400},
                        TextRun{QStringLiteral("kg"), OstFont::mono(11, QFont::DemiBold), OstColor::sun400}, 3);
    const QFontMetricsF big(OstFont::mono(20, QFont::Bold));
    const QFontMetricsF small(OstFont::mono(11, QFont::DemiBold));
    EXPECT_DOUBLE_EQ(load.baselineY(), big.ascent());
    EXPECT_EQ(load.sizeHint().width(),
              static_cast<int>(std::ceil(big.horizontalAdvance(QStringLiteral("15")) + 3 +
                                         small.horizontalAdvance(QStringLiteral("kg")) - 1e-6)));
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
    EXPECT_EQ(b->geometry().left(), 5 + 20 + 4 + 8 + 4);
    stack->resize(200, stack->height());
    test::grabWidget(*stack);
    EXPECT_EQ(b->geometry().right(), 200 - 5 - 1);  // the spacer pushes the last entry to the end
}

TEST(ViewKitTest, SymbolsGrowWithTheFontAndThickenWithTheWeight) {
    EXPECT_LT(symbolStrokeWidth(QFont::Normal), symbolStrokeWidth(QFont::Bold));
    const QPixmap regular = symbolForFont("xmark", 9, QFont::Normal, Qt::black);
    const QPixmap bold = symbolForFont("xmark", 9, QFont::Bold, Qt::black);
    ASSERT_FALSE(regular.isNull());
    EXPECT_EQ(regular.size(), QSize(12, 12));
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
    const QImage mark = OstAsset::productMark(38);
    ASSERT_EQ(mark.size(), QSize(38, 38));
    EXPECT_TRUE(test::colourNear(mark.pixelColor(4, 19), OstColor::brand500, 30));
    EXPECT_EQ(mark.pixelColor(0, 0).alpha(), 0);
}

}  // namespace
}  // namespace ostrel
