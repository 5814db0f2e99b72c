/*
 * Builds the desktop's general font at a logical-pixel size, converted to points through OstFont,
 * with the given weight.
 */
#include "DesignSystem/SystemStyle.hpp"

#include <QFontDatabase>

#include "DesignSystem/OstFont.hpp"

namespace ostrel {

QFont systemFont(double sizePx, QFont::Weight weight) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(sizePx * OstFont::pointsPerPixel);
    font.setWeight(weight);
    return font;
}

}  // namespace ostrel
