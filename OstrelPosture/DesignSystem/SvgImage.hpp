#pragma once
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSizeF>

namespace ostrel {

// Draws an SVG document scaled to fit `sizePx` (logical pixels; aspect kept, centred) into a transparent image of
// that size times `devicePixelRatio`. A document that does not parse, or a size that is empty or not finite, gives
// a null image.
QImage renderSvg(const QByteArray& svg, QSizeF sizePx, double devicePixelRatio = 1.0);

// The image's shape in one colour: every pixel keeps its coverage and takes `tint` (with the tint's own opacity).
QImage tinted(QImage image, const QColor& tint);

}  // namespace ostrel
