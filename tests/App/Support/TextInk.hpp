#pragma once
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QRect>
#include <QString>

#include "Grab.hpp"

namespace ostrel::test {

// The bounding box of the pixels in `area` that stand out from `background` by more than `tolerance` in some
// channel: the ink of what was drawn there (empty when nothing was).
inline QRect inkBounds(const QImage& image, const QRect& area, const QColor& background, int tolerance = 60) {
    QRect ink;
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (!colourNear(image.pixelColor(x, y), background, tolerance)) ink |= QRect(x, y, 1, 1);
        }
    }
    return ink;
}

// Where the middle of `word`'s ink falls when one line of `font` is centred in a box `heightPx` high: the face's
// own line box (ascent over descent) centred, the word on its baseline.
inline double centredInkMiddleY(const QFont& font, const QString& word, double heightPx) {
    const QFontMetricsF metrics(font);
    const double baselineY = (heightPx - (metrics.ascent() + metrics.descent())) / 2.0 + metrics.ascent();
    return metrics.tightBoundingRect(word).translated(0, baselineY).center().y();
}

// `text` with each of `symbols` (characters the text's face lacks) replaced by the stand-in at the same place in
// `standIns` (characters the face has): the same line as the face alone would set it.
inline QString withStandIns(QString text, const QString& symbols, const QString& standIns) {
    for (qsizetype i = 0; i < symbols.size(); ++i) text.replace(symbols[i], standIns[i]);
    return text;
}

// The middle of an ink box, in the same coordinates as `centredInkMiddleY`.
inline double inkMiddleY(const QRect& ink) {
    return (ink.top() + ink.bottom() + 1) / 2.0;
}

}  // namespace ostrel::test
