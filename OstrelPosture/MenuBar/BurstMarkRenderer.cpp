#include "MenuBar/BurstMarkRenderer.hpp"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRawFont>
#include <algorithm>
#include <cmath>

#include "DesignSystem/OstColor.hpp"

namespace ostrel {
namespace {

// The number's face: DejaVu Sans Bold, drawn 85 % as wide as designed. Its zero is open, its strokes hold at
// 16 px, and its decimal point is a square about two pixels wide there; narrowing it lets the digits grow taller
// in a square that most numbers fill by their width.
constexpr const char* numberFamily = "DejaVu Sans";
constexpr double numberWidthScale = 0.85;
// Outlines are made at this size and scaled to each square.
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

// Resolved once and kept: a font object keeps its resolved face, where a new one would search the font database
// again at every icon.
const QFont& numberFont() {
    static const QFont font = [] {
        QFont chosen(QString::fromLatin1(numberFamily));
        chosen.setStyleHint(QFont::SansSerif);
        chosen.setPixelSize(outlineSizePx);
        chosen.setWeight(QFont::Bold);
        return chosen;
    }();
    return font;
}

// The number at the outline size, narrowed, each glyph's own outline placed one after the other by its design
// advance (digits need no kerning), so that the decimal point's own outline is known. The glyphs are placed by
// hand rather than by a text layout: a layout may set a glyph off by a fraction of a pixel depending on what the
// process drew before, and the same number would then not always draw the same icon.
BurstMarkRenderer::NumberMark designOutline(const QString& text) {
    const QRawFont face = QRawFont::fromFont(numberFont());
    const QList<quint32> glyphs = face.glyphIndexesForString(text);
    const QList<QPointF> advances = face.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics);
    const QTransform narrow = QTransform::fromScale(numberWidthScale, 1);
    BurstMarkRenderer::NumberMark mark;
    double x = 0;
    for (qsizetype i = 0; i < std::min(glyphs.size(), advances.size()); ++i) {
        const QPainterPath glyph = narrow.map(face.pathForGlyph(glyphs[i]).translated(x, 0));
        if (i < text.size() && text[i] == u'.') mark.decimalPoint = glyph.boundingRect();
        mark.outline.addPath(glyph);
        x += advances[i].x();
    }
    mark.bounds = mark.outline.boundingRect();
    return mark;
}

// The largest uniform scale that fits the outline into the square less half a pixel on each side, centred; then
// the baseline moves onto a pixel boundary and the decimal point's centre onto a pixel centre, so that the digits'
// feet stay crisp and the point fills at least one whole pixel.
QTransform fitToSquare(const BurstMarkRenderer::NumberMark& design, int sizePx) {
    const double roomPx = sizePx - 1.0;
    const double scale = std::min(roomPx / design.bounds.width(), roomPx / design.bounds.height());
    double dx = sizePx / 2.0 - design.bounds.center().x() * scale;
    double dy = sizePx / 2.0 - design.bounds.center().y() * scale;
    dy = std::round(dy);
    if (design.decimalPoint) {
        const double pointCentre = design.decimalPoint->center().x() * scale + dx;
        dx += std::floor(pointCentre) + 0.5 - pointCentre;
    }
    QTransform fit;
    fit.translate(dx, dy);
    fit.scale(scale, scale);
    return fit;
}

QImage renderSquare(int sizePx, const std::optional<std::string>& numberText, const QColor& fill) {
    QImage image = transparentSquare(sizePx);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    if (numberText) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawPath(BurstMarkRenderer::numberMark(sizePx, *numberText).outline);
    } else {
        drawGlyph(painter, sizePx, fill);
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

BurstMarkRenderer::NumberMark BurstMarkRenderer::numberMark(int sizePx, const std::string& numberText) {
    const NumberMark design = designOutline(QString::fromStdString(numberWithoutUnit(numberText)));
    if (design.outline.isEmpty() || design.bounds.isEmpty()) return {};
    const QTransform fit = fitToSquare(design, sizePx);
    NumberMark mark;
    mark.outline = fit.map(design.outline);
    mark.bounds = mark.outline.boundingRect();
    if (design.decimalPoint) mark.decimalPoint = fit.mapRect(*design.decimalPoint);
    return mark;
}

QImage BurstMarkRenderer::iconImage(int sizePx, const MenuBarPresentation& presentation, IconStyle style,
                                    const QColor& textColour) {
    return renderSquare(sizePx, presentation.numberText, fillFor(presentation, style, textColour));
}

QIcon BurstMarkRenderer::icon(const MenuBarPresentation& presentation, IconStyle style, const QColor& textColour) {
    const QColor fill = fillFor(presentation, style, textColour);
    QIcon icon;
    for (int sizePx : iconSizesPx) {
        icon.addPixmap(QPixmap::fromImage(renderSquare(sizePx, presentation.numberText, fill)));
    }
    return icon;
}

std::string BurstMarkRenderer::numberWithoutUnit(const std::string& numberText) {
    return numberText.substr(0, numberText.find(' '));
}

}  // namespace ostrel
