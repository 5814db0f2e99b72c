/*
 * Names and renders the application's embedded SVG images. A tilt in degrees picks one of six pose
 * images, and every image is read from the Qt resources and rasterised at the requested size and
 * pixel ratio. ProductMarkView paints the mark clipped to a rounded square on each repaint.
 */
#include "DesignSystem/OstAsset.hpp"

#include <fmt/format.h>

#include <QFile>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "DesignSystem/Resources.hpp"
#include "DesignSystem/Shapes.hpp"
#include "DesignSystem/SvgImage.hpp"
#include "Foundation/Numbers.hpp"

namespace ostrel {

std::optional<std::string> OstAsset::poseName(double tiltDeg) {
    if (!std::isfinite(tiltDeg)) return std::nullopt;
    // Worked values: 12.4 gives 2.48, rounded to 2, so step 10. 13 gives 2.6, so step 15. -7 gives
    // -5, clamped to 0. 40 is clamped to 25.
    const double step = std::clamp(std::round(tiltDeg / 5.0) * 5.0, 0.0, 25.0);
    return fmt::format("pose_{:02d}", clampedTrunc<int>(step));
}

QImage OstAsset::pose(double tiltDeg, QSizeF sizePx, double devicePixelRatio) {
    const auto name = poseName(tiltDeg);
    return name ? image(*name, sizePx, devicePixelRatio) : QImage();
}

QImage OstAsset::productMark(double sidePx, double devicePixelRatio) {
    return image(productMarkName, QSizeF(sidePx, sidePx), devicePixelRatio);
}

QImage OstAsset::image(const std::string& name, QSizeF sizePx, double devicePixelRatio) {
    // The resources are registered before the open, so even the first call finds the file.
    initApplicationResources();
    QFile file(QStringLiteral(":/images/%1.svg").arg(QString::fromStdString(name)));
    // An unknown name gives a null image.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return renderSvg(file.readAll(), sizePx, devicePixelRatio);
}

ProductMarkView::ProductMarkView(int sidePx, double radiusPx, QWidget* parent) : QWidget(parent), radiusPx_(radiusPx) {
    setFixedSize(sidePx, sidePx);
    setAccessibleName(QStringLiteral("Ostrel Posture"));
}

void ProductMarkView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setClipPath(continuousRoundedPath(QRectF(rect()), radiusPx_));
    // The image is rendered from the SVG again on each paint, at the widget's current width and
    // pixel ratio.
    painter.drawImage(QRectF(rect()), OstAsset::productMark(width(), devicePixelRatioF()));
}

}  // namespace ostrel
