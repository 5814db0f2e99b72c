// The design sheet for review: palette, type scale, both buttons released and pressed, the six pose images, the
// symbols, and the figure guide over a dark preview.
#include <gtest/gtest.h>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <utility>
#include <vector>

#include "DesignSystem/DashedFigureGuide.hpp"
#include "DesignSystem/OstAsset.hpp"
#include "DesignSystem/OstButtons.hpp"
#include "DesignSystem/OstColor.hpp"
#include "DesignSystem/OstFont.hpp"
#include "DesignSystem/OstSpacing.hpp"
#include "DesignSystem/Shapes.hpp"
#include "DesignSystem/Symbols.hpp"
#include "Grab.hpp"

namespace ostrel {
namespace {

// Marking the widget to auto-fill is what makes Qt paint its Window palette colour behind it;
// setting the palette alone would leave the background unpainted.
void fill(QWidget& widget, const QColor& colour) {
    widget.setAutoFillBackground(true);
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, colour);
    widget.setPalette(palette);
}

// Returns a label with no parent, so the caller must hand it to a layout, whose widget then owns
// it. The colour goes in the WindowText role, which QLabel uses for its text.
QLabel* text(const QString& content, const QFont& font, const QColor& colour = OstColor::textStrong) {
    auto* label = new QLabel(content);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

// Section headings: upper-cased text in the tracked eyebrow font, drawn in the muted text colour.
QLabel* eyebrow(const QString& content) {
    return text(content.toUpper(), OstFont::tracked(OstFont::eyebrow(), OstFont::trackingEyebrow), OstColor::textMuted);
}

// Named swatches, each a rounded tile with the token's name under it.
class Swatches : public QWidget {
public:
    // The height rounds the row count up. For example, the 43 colours given by palette() make (43
    // + 10) / 11 = 4 rows, so the widget is fixed at 924 by 208 px.
    explicit Swatches(std::vector<std::pair<const char*, QColor>> colours) : colours_(std::move(colours)) {
        setFixedSize(kColumns * kCellW, (static_cast<int>(colours_.size()) + kColumns - 1) / kColumns * kCellH);
    }

protected:
    // Lays the tiles out row by row. Each cell is 84 by 52 px, and its tile takes the top 30 px, 8
    // px narrower than the cell, which leaves a gap between columns and room for the name below.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setFont(OstFont::mono(10, QFont::Medium));
        for (std::size_t i = 0; i < colours_.size(); ++i) {
            // For example, entry 12 lands in column 12 % 11 = 1 and row 12 / 11 = 1, so its tile
            // starts at (84, 52).
            const int column = static_cast<int>(i) % kColumns;
            const int row = static_cast<int>(i) / kColumns;
            const QRectF tile(column * kCellW, row * kCellH, kCellW - 8, 30);
            painter.fillPath(continuousRoundedPath(tile, OstSpacing::radiusMd), colours_[i].second);
            painter.setPen(OstColor::borderSubtle);
            // The outline follows a path inset by half a pixel, so the 1 px pen, which is centred
            // on the path, falls on whole pixels inside the filled tile.
            painter.drawPath(continuousRoundedPath(tile.adjusted(0.5, 0.5, -0.5, -0.5), OstSpacing::radiusMd));
            painter.setPen(OstColor::textBody);
            // The name starts 2 px below the tile and is given the full cell width, so a long name
            // may run into the 8 px gap.
            painter.drawText(QRectF(tile.left(), tile.bottom() + 2, kCellW, 14), Qt::AlignLeft,
                             QString::fromLatin1(colours_[i].first));
        }
    }

private:
    // Eleven columns per row; the palette's order therefore sets what reads across each row.
    static constexpr int kColumns = 11;
    static constexpr int kCellW = 84;
    static constexpr int kCellH = 52;
    // The names are string literals from palette(), so the stored pointers stay valid for as long
    // as the widget exists.
    std::vector<std::pair<const char*, QColor>> colours_;
};

// A plain box whose layout (of type L) has no margins.
template <typename L>
L* boxWith(QWidget*& box, int spacing) {
    // Hands the new box back through the reference and returns its layout for filling. Passing the
    // box to the layout's constructor installs the layout on it, and the caller must then add the
    // box to the sheet, which takes ownership of it.
    box = new QWidget;
    auto* layout = new L(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// Entries are drawn in list order, 11 to a row, so each row groups the neighbouring tokens of one
// colour family where the list puts them together.
QWidget* palette() {
    return new Swatches({
        {"white", OstColor::white},
        {"sand25", OstColor::sand25},
        {"sand50", OstColor::sand50},
        {"sand100", OstColor::sand100},
        {"sand150", OstColor::sand150},
        {"sand200", OstColor::sand200},
        {"sand300", OstColor::sand300},
        {"sand400", OstColor::sand400},
        {"stone500", OstColor::stone500},
        {"stone600", OstColor::stone600},
        {"stone700", OstColor::stone700},
        {"stone800", OstColor::stone800},
        {"stone900", OstColor::stone900},
        {"stone950", OstColor::stone950},
        {"brand50", OstColor::brand50},
        {"brand100", OstColor::brand100},
        {"brand200", OstColor::brand200},
        {"brand300", OstColor::brand300},
        {"brand400", OstColor::brand400},
        {"brand500", OstColor::brand500},
        {"brand600", OstColor::brand600},
        {"brand700", OstColor::brand700},
        {"brand800", OstColor::brand800},
        {"brand900", OstColor::brand900},
        {"sun200", OstColor::sun200},
        {"sun300", OstColor::sun300},
        {"sun400", OstColor::sun400},
        {"sun500", OstColor::sun500},
        {"clay400", OstColor::clay400},
        {"clay500", OstColor::clay500},
        {"lime200", OstColor::lime200},
        {"lime300", OstColor::lime300},
        {"lime400", OstColor::lime400},
        {"lime500", OstColor::lime500},
        {"info", OstColor::info},
        {"loadLow", OstColor::loadLow},
        {"loadMid", OstColor::loadMid},
        {"loadHigh", OstColor::loadHigh},
        {"loadLowSoft", OstColor::loadLowSoft},
        {"loadMidSoft", OstColor::loadMidSoft},
        {"loadHighSoft", OstColor::loadHighSoft},
        {"previewMint", OstColor::previewMint},
        {"previewScrim", OstColor::previewScrim},
    });
}

QWidget* typeScale() {
    QWidget* box = nullptr;
    auto* layout = boxWith<QVBoxLayout>(box, 6);
    // The large load figure is coloured with the load colour for Zone::watch, showing the hero
    // font as it appears with a zone colour.
    layout->addWidget(text(QStringLiteral("14.2 kg"), OstFont::loadHero(), OstColor::load(Zone::watch)));
    layout->addWidget(text(QStringLiteral("loadMenu 13 · 8.4 kg"), OstFont::loadMenu()));
    layout->addWidget(eyebrow(QStringLiteral("eyebrow 12 · tracked 0.96")));
    layout->addWidget(text(QStringLiteral("title 24 · Sit tall, breathe easy"),
                           OstFont::tracked(OstFont::title(), OstFont::trackingHeading)));
    layout->addWidget(text(QStringLiteral("titleSm 18 · Your neck today"), OstFont::titleSm()));
    layout->addWidget(text(QStringLiteral("bodyLg 18 · Your head weighs about 5 kg upright."), OstFont::bodyLg(),
                           OstColor::textBody));
    layout->addWidget(text(QStringLiteral("body 15.5 · Lean 15° → about 12 kg ≈ a watermelon ✓"), OstFont::body(),
                           OstColor::textBody));
    layout->addWidget(text(QStringLiteral("bodySm 13.5 · Runs on-device — nothing leaves your computer."),
                           OstFont::bodySm(), OstColor::textBody));
    layout->addWidget(text(QStringLiteral("caption 12 · Below 12 kg good · below 20 kg watch"), OstFont::caption(),
                           OstColor::textMuted));
    // The italic is set on a copy of the serif font, so no other user of OstFont::serif is
    // affected.
    QFont serif = OstFont::serif(22, QFont::Normal);
    serif.setItalic(true);
    layout->addWidget(text(QStringLiteral("serif 22 · Still being polished."), serif));
    return box;
}

// setDown(true) shows the pressed look without any click. The final stretch keeps all four buttons
// at their natural width, packed to the left.
QWidget* buttons() {
    QWidget* box = nullptr;
    auto* layout = boxWith<QHBoxLayout>(box, 12);
    auto* primaryDown = new OstPrimaryButton(QStringLiteral("Pressed"));
    primaryDown->setDown(true);
    auto* ghostDown = new OstGhostButton(QStringLiteral("Pressed"));
    ghostDown->setDown(true);
    layout->addWidget(new OstPrimaryButton(QStringLiteral("Start calibration")));
    layout->addWidget(primaryDown);
    layout->addWidget(new OstGhostButton(QStringLiteral("Not now")));
    layout->addWidget(ghostDown);
    layout->addStretch();
    return box;
}

QWidget* poses() {
    QWidget* box = nullptr;
    auto* layout = boxWith<QHBoxLayout>(box, 10);
    // Visits 0, 5, 10, 15, 20 and 25 degrees, giving six tiles.
    for (int tiltDeg = 0; tiltDeg <= 25; tiltDeg += 5) {
        auto* tile = new QWidget;
        fill(*tile, OstColor::surfaceSubtle);
        auto* column = new QVBoxLayout(tile);
        column->setContentsMargins(8, 8, 8, 6);
        auto* picture = new QLabel;
        picture->setPixmap(QPixmap::fromImage(OstAsset::pose(tiltDeg, QSizeF(74, 84))));
        column->addWidget(picture);
        // poseName's result is dereferenced without a check, so each angle this loop visits must
        // have a name.
        column->addWidget(text(QString::fromStdString(*OstAsset::poseName(tiltDeg)), OstFont::mono(10, QFont::Medium),
                               OstColor::textMuted));
        layout->addWidget(tile);
    }
    layout->addStretch();
    return box;
}

QWidget* symbols() {
    QWidget* box = nullptr;
    // setSpacing sets both the row and the column gaps to 4, and the next line then widens only
    // the column gap to 14, so the order of these two calls matters.
    auto* grid = boxWith<QGridLayout>(box, 4);
    grid->setHorizontalSpacing(14);
    int index = 0;
    for (const SymbolMapping& mapping : symbolTable()) {
        auto* icon = new QLabel;
        icon->setPixmap(symbolPixmap(mapping.name, 16, OstColor::textBrand));
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        row->addWidget(icon);
        // The name is converted with its explicit size rather than relying on a terminating null.
        row->addWidget(text(QString::fromUtf8(mapping.name.data(), static_cast<qsizetype>(mapping.name.size())),
                            OstFont::mono(10, QFont::Normal), OstColor::textBody));
        row->addStretch();
        // Four symbols per row: for example, the sixth mapping (index 5) goes to row 1, column 1.
        grid->addLayout(row, index / 4, index % 4);
        ++index;
    }
    return box;
}

QWidget* guide() {
    auto* preview = new QWidget;
    fill(*preview, OstColor::stone950);
    // Fixed at 200 by 300 px, the size at which the guide's own test checks its outline, so the
    // sheet shows the guide as tested.
    preview->setFixedSize(200, 300);
    auto* layout = new QVBoxLayout(preview);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new DashedFigureGuide);
    return preview;
}

// The sheet lives on the stack and owns every widget added through its layouts, so they are all
// destroyed when the test ends.
TEST(DesignSystemScreen, DesignSheet) {
    QWidget sheet;
    fill(sheet, OstColor::surfacePage);
    auto* layout = new QVBoxLayout(&sheet);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(10);
    layout->addWidget(eyebrow(QStringLiteral("Palette")));
    layout->addWidget(palette());
    layout->addWidget(eyebrow(QStringLiteral("Type scale")));
    layout->addWidget(typeScale());
    layout->addWidget(eyebrow(QStringLiteral("Buttons · released and pressed")));
    layout->addWidget(buttons());
    layout->addWidget(eyebrow(QStringLiteral("Poses 0 to 25 degrees")));
    layout->addWidget(poses());
    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(24);
    auto* left = new QVBoxLayout;
    left->addWidget(eyebrow(QStringLiteral("Figure guide")));
    left->addWidget(guide());
    auto* right = new QVBoxLayout;
    right->addWidget(eyebrow(QStringLiteral("Symbols")));
    right->addWidget(symbols());
    right->addStretch();
    bottom->addLayout(left);
    // The stretch factor of 1 gives the symbols column all the spare width, so the guide column
    // keeps the 200 px preview's width.
    bottom->addLayout(right, 1);
    layout->addLayout(bottom);

    const QImage image = test::grabWidget(sheet);
    ASSERT_FALSE(image.isNull());
    // Pixel (4, 4) lies inside the 24 px margin, where nothing but the page background is drawn;
    // this checks that the grab captured the sheet's own fill.
    EXPECT_TRUE(test::colourNear(test::pixelAt(image, 4, 4), OstColor::surfacePage, 2));
    test::writeScreen(image, "design-sheet");
}

}  // namespace
}  // namespace ostrel
