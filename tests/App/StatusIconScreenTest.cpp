/*
 * Draws one screenshot sheet of the tray icon and saves it under "status-icons". Each row is a
 * posture state and number pair. Each column is a panel and style pair, and every cell holds the
 * icon at each renderer size. The only assertion is that every icon comes back at the size it was
 * asked for; the rest is for viewing the sheet.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <optional>
#include <string>
#include <vector>

#include "DesignSystem/OstColor.hpp"
#include "DesignSystem/OstFont.hpp"
#include "Grab.hpp"
#include "MenuBar/BurstMarkRenderer.hpp"

namespace ostrel::test {
namespace {

// The tray icon in every state, number kind and style at every size, on a light and a dark panel; the template
// style takes each panel's text colour, as the desktop's palette would give it.
TEST(StatusIconScreen, IconSheet) {
    // `std::nullopt` is the icon with no number, labelled "—" in the row header. The others cover
    // integers, three digits and weights in both units.
    const std::vector<std::optional<std::string>> numbers{std::nullopt, "42", "100", "8.5 kg", "26 lb"};
    const PostureState states[] = {PostureState::good, PostureState::watch, PostureState::heavy, PostureState::unknown};
    const struct {
        const char* name;
        QColor background;
        QColor text;
    } panels[] = {{"light", colorFromHex("#f2f2f2"), QColor(Qt::black)},
                  {"dark", colorFromHex("#2b2b2b"), QColor(Qt::white)}};
    // Only the template style is meant to use the panel's text colour, which every icon call is
    // given.
    const IconStyle styles[] = {IconStyle::color, IconStyle::template_};

    // One cell fits five icons of 16, 22, 24, 32 and 48 px, each after a 6 px gap, plus a closing
    // gap. That is 142 + 36 = 178 px.
    const int cellW = 16 + 22 + 24 + 32 + 48 + 6 * 6;
    // The 48 px tallest icon plus 12 px, of which 4 px become the white gutter between cells.
    const int cellH = 48 + 12;
    const int labelW = 150;
    // 4 states × 5 numbers give 20 rows; 2 panels × 2 styles give 4 columns.
    const int rows = int(std::size(states)) * int(numbers.size());
    const int columns = int(std::size(panels)) * int(std::size(styles));
    // The sheet is 150 + 4 × 178 = 862 px wide and 24 + 20 × 60 = 1224 px tall. The top 24 px hold
    // the column headers.
    QImage sheet(labelW + columns * cellW, 24 + rows * cellH, QImage::Format_ARGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    painter.setFont(OstFont::mono(11, QFont::Normal));
    painter.setPen(OstColor::stone900);
    int column = 0;
    for (const auto& panel : panels) {
        for (IconStyle style : styles) {
            // Headers sit on baseline 16 inside the 24 px strip, with the same 6 px inset as the
            // icons.
            painter.drawText(labelW + column * cellW + 6, 16,
                             QString::fromLatin1(panel.name) + " " + QString::fromLatin1(rawValue(style).data()));
            ++column;
        }
    }
    int row = 0;
    for (PostureState state : states) {
        for (const auto& number : numbers) {
            // Rows start below the header strip, so row 0 begins at y = 24.
            const int top = 24 + row * cellH;
            const MenuBarPresentation presentation{number, state};
            painter.setPen(OstColor::stone900);
            painter.drawText(
                6, top + 30,
                QString::fromLatin1(rawValue(state).data()) + " " + QString::fromStdString(number.value_or("—")));
            // `column` is reset for each row, so every row fills the same four panel and style
            // cells in header order.
            column = 0;
            for (const auto& panel : panels) {
                for (IconStyle style : styles) {
                    const int left = labelW + column * cellW;
                    // The panel is 4 px smaller than the cell on each axis, leaving the sheet's
                    // white between neighbours.
                    painter.fillRect(left, top, cellW - 4, cellH - 4, panel.background);
                    int x = left + 6;
                    for (int sizePx : BurstMarkRenderer::iconSizesPx) {
                        const QImage icon = BurstMarkRenderer::iconImage(sizePx, presentation, style, panel.text);
                        EXPECT_EQ(icon.size(), QSize(sizePx, sizePx));
                        // The icon is centred in the filled 56 px height. A 16 px icon lands at
                        // top + 20, a 48 px one at top + 4.
                        painter.drawImage(x, top + (cellH - 4 - sizePx) / 2, icon);
                        x += sizePx + 6;
                    }
                    ++column;
                }
            }
            ++row;
        }
    }
    // The painter must finish with the image before the sheet is written out.
    painter.end();
    writeScreen(sheet, "status-icons");
}

}  // namespace
}  // namespace ostrel::test
