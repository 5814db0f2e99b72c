#pragma once
#include <QColor>
#include <QImage>

#include "Grab.hpp"
#include "MenuBar/BurstMarkRenderer.hpp"

namespace ostrel::test {

// Whether an ellipse of the burst glyph has its centre painted with `colour` in a square image. The rays are one
// to four pixels thick, so the pixel there is partly covered: its colour counts, it need only be a quarter covered.
inline bool ellipseCentrePainted(const QImage& square, const BurstMarkRenderer::Ellipse& e, const QColor& colour) {
    const QImage image = square.convertToFormat(QImage::Format_ARGB32);
    const double scale = image.width() / BurstMarkRenderer::designSize;
    const QColor pixel = image.pixelColor(int(e.centreX * scale), int(e.centreY * scale));
    QColor opaque = pixel;
    opaque.setAlpha(255);
    return pixel.alpha() >= 64 && colourNear(opaque, colour, 12);
}

// The opaque pixels of an image, and how many of them have `colour`.
struct Ink {
    int solid = 0;
    int matching = 0;
};
inline Ink inkOf(const QImage& source, const QColor& colour) {
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    Ink ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() < 250) continue;
            ++ink.solid;
            if (colourNear(pixel, colour)) ++ink.matching;
        }
    }
    return ink;
}

}  // namespace ostrel::test
