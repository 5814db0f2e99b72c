/*
 * Renders an SVG document into a transparent image at device pixels, its view box fitted and
 * centred, and recolours an image's coverage with one tint.
 */
#include "DesignSystem/SvgImage.hpp"

#include <QPainter>
#include <QSvgRenderer>

#include "Foundation/Numbers.hpp"

namespace ostrel {

QImage renderSvg(const QByteArray& svg, QSizeF sizePx, double devicePixelRatio) {
    const auto width = checkedRound<int>(sizePx.width() * devicePixelRatio);
    const auto height = checkedRound<int>(sizePx.height() * devicePixelRatio);
    // A side that checkedRound rejects, or that is not positive, gives a null image.
    if (!width || !height || *width <= 0 || *height <= 0) return {};
    QSvgRenderer renderer(svg);
    if (!renderer.isValid()) return {};

    QImage image(*width, *height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSizeF fitted = renderer.viewBoxF().size();
    // Without a view box, the document's default size is fitted instead.
    if (fitted.isEmpty()) fitted = QSizeF(renderer.defaultSize());
    fitted.scale(QSizeF(*width, *height), Qt::KeepAspectRatio);
    // A 24×24 view box in 48×32 scales to 32×32 and starts at x 8.
    const QRectF target(QPointF((*width - fitted.width()) / 2.0, (*height - fitted.height()) / 2.0), fitted);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, target);
    painter.end();
    // Set after painting, so drawing used device pixels and the image then reports its logical
    // size.
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

QImage tinted(QImage image, const QColor& tint) {
    if (image.isNull()) return image;
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    // SourceIn keeps each pixel's coverage and takes the tint; the painter works in logical units
    // on an image with a device-pixel ratio, hence the device-independent size.
    painter.fillRect(QRectF(QPointF(0, 0), image.deviceIndependentSize()), tint);
    painter.end();
    return image;
}

}  // namespace ostrel
