#include "MenuBar/BurstMarkRenderer.hpp"

#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <algorithm>
#include <cmath>
#include <vector>

#include "DesignSystem/OstColor.hpp"
#include "DesignSystem/OstFont.hpp"
#include "Foundation/Numbers.hpp"

namespace ostrel {
namespace {

// The number's share of the square: nearly its full width, a little over half its height, so the burst's upper
// and lower rays stay visible around it.
constexpr double numberWidthShare = 0.94;
constexpr double numberHeightShare = 0.58;
// The clear margin around the number's outline, as a share of the square.
constexpr double knockoutShare = 0.08;
// Outlines are made once at this size and scaled to each square.
constexpr int outlineSizePx = 100;

void drawGlyph(QPainter& painter, int sizePx, const QColor& fill) {
    const double scale = sizePx / BurstMarkRenderer::designSize;
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    for (const BurstMarkRenderer::Ellipse& e : BurstMarkRenderer::ellipses) {
        painter.save();
        painter.translate(e.centreX * scale, e.centreY * scale);
        painter.rotate(e.rotationDeg);
        painter.drawEllipse(
            QRectF(-e.radiusX * scale, -e.radiusY * scale, 2 * e.radiusX * scale, 2 * e.radiusY * scale));
        painter.restore();
    }
}

QImage transparentSquare(int sizePx) {
    QImage image(sizePx, sizePx, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// JetBrains Mono SemiBold when registered, else the system's fixed-pitch face at the same weight. Resolved at the
// first icon (the application registers its fonts before it makes the status item) and then kept: a font object
// keeps its resolved face, where a new one would search the font database again at every icon.
const QFont& numberFont() {
    static const QFont font = [] {
        QFont chosen = QFontDatabase::hasFamily(QString::fromLatin1(OstFont::monoFamily))
                           ? QFont(QString::fromLatin1(OstFont::monoFamily))
                           : QFontDatabase::systemFont(QFontDatabase::FixedFont);
        chosen.setPixelSize(outlineSizePx);
        chosen.setWeight(QFont::DemiBold);
        return chosen;
    }();
    return font;
}

// A number's outline, made once per icon at the outline size and scaled to each square.
struct NumberShape {
    QPainterPath digits;
    // Square pixels per outline unit, for each pixel of the square's size.
    double scalePerPx = 0;
    QPointF centre;

    bool empty() const { return digits.isEmpty(); }

    QTransform fitTo(int sizePx) const {
        QTransform fit;
        fit.translate(sizePx / 2.0, sizePx / 2.0);
        fit.scale(scalePerPx * sizePx, scalePerPx * sizePx);
        fit.translate(-centre.x(), -centre.y());
        return fit;
    }
};

NumberShape numberShape(const MenuBarPresentation& presentation) {
    NumberShape shape;
    if (!presentation.numberText) return shape;
    shape.digits.addText(0, 0, numberFont(),
                         QString::fromStdString(BurstMarkRenderer::numberWithoutUnit(*presentation.numberText)));
    const QRectF ink = shape.digits.boundingRect();
    if (ink.isEmpty()) return {};
    shape.scalePerPx = std::min(numberWidthShare / ink.width(), numberHeightShare / ink.height());
    shape.centre = ink.center();
    return shape;
}

// The digits' coverage grown by a disc of `radiusPx`: where the glyph is cleared so that the number stands free.
std::vector<int> grownCoverage(const QImage& digits, double radiusPx) {
    const int width = digits.width();
    const int height = digits.height();
    const int reach = clampedTrunc<int>(std::ceil(radiusPx));
    std::vector<QPoint> disc;
    for (int dy = -reach; dy <= reach; ++dy) {
        for (int dx = -reach; dx <= reach; ++dx) {
            if (dx * dx + dy * dy <= radiusPx * radiusPx) disc.emplace_back(dx, dy);
        }
    }
    std::vector<int> grown(static_cast<std::size_t>(width * height), 0);
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(digits.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            const int alpha = qAlpha(row[x]);
            if (alpha == 0) continue;
            for (const QPoint& d : disc) {
                const int gx = x + d.x();
                const int gy = y + d.y();
                if (gx < 0 || gy < 0 || gx >= width || gy >= height) continue;
                int& cell = grown[static_cast<std::size_t>(gy * width + gx)];
                cell = std::max(cell, alpha);
            }
        }
    }
    return grown;
}

// Premultiplied `pixel` scaled by `factor` / 255.
QRgb scaled(QRgb pixel, int factor) {
    const auto scale = [factor](int channel) { return (channel * factor + 127) / 255; };
    return qRgba(scale(qRed(pixel)), scale(qGreen(pixel)), scale(qBlue(pixel)), scale(qAlpha(pixel)));
}

QImage renderSquare(int sizePx, const NumberShape& number, const QColor& fill) {
    QImage image = transparentSquare(sizePx);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        drawGlyph(painter, sizePx, fill);
    }
    if (number.empty()) return image;

    QImage digits = transparentSquare(sizePx);
    {
        QPainter painter(&digits);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setTransform(number.fitTo(sizePx));
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawPath(number.digits);
    }
    // Glyph cleared around the digits, then the digits over it.
    const std::vector<int> cleared = grownCoverage(digits, knockoutShare * sizePx);
    for (int y = 0; y < sizePx; ++y) {
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        const auto* over = reinterpret_cast<const QRgb*>(digits.constScanLine(y));
        for (int x = 0; x < sizePx; ++x) {
            const QRgb glyph = scaled(out[x], 255 - cleared[static_cast<std::size_t>(y * sizePx + x)]);
            const QRgb below = scaled(glyph, 255 - qAlpha(over[x]));
            out[x] = qRgba(qRed(over[x]) + qRed(below), qGreen(over[x]) + qGreen(below), qBlue(over[x]) + qBlue(below),
                           qAlpha(over[x]) + qAlpha(below));
        }
    }
    return image;
}

QColor fillFor(const MenuBarPresentation& presentation, IconStyle style, const QColor& textColour) {
    return BurstMarkRenderer::tint(presentation.state, style).value_or(textColour);
}

}  // namespace

std::optional<QColor> BurstMarkRenderer::tint(PostureState state, IconStyle style) {
    if (style == IconStyle::template_) return std::nullopt;
    switch (state) {
        case PostureState::good:
            return OstColor::loadLow;
        case PostureState::watch:
            return OstColor::loadMid;
        case PostureState::heavy:
            return OstColor::loadHigh;
        case PostureState::unknown:
            return OstColor::stone500;
    }
    return OstColor::stone500;
}

QImage BurstMarkRenderer::image(int sizePx, const std::optional<QColor>& tint) {
    QImage image = transparentSquare(sizePx);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    drawGlyph(painter, sizePx, tint.value_or(QColor(Qt::black)));
    return image;
}

QImage BurstMarkRenderer::iconImage(int sizePx, const MenuBarPresentation& presentation, IconStyle style,
                                    const QColor& textColour) {
    return renderSquare(sizePx, numberShape(presentation), fillFor(presentation, style, textColour));
}

QIcon BurstMarkRenderer::icon(const MenuBarPresentation& presentation, IconStyle style, const QColor& textColour) {
    const NumberShape number = numberShape(presentation);
    const QColor fill = fillFor(presentation, style, textColour);
    QIcon icon;
    for (int sizePx : iconSizesPx) icon.addPixmap(QPixmap::fromImage(renderSquare(sizePx, number, fill)));
    return icon;
}

std::string BurstMarkRenderer::numberWithoutUnit(const std::string& numberText) {
    return numberText.substr(0, numberText.find(' '));
}

}  // namespace ostrel
