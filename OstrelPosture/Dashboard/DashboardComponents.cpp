/*
 * Builds the dashboard's small display widgets: a stat card, a bar sparkline of loads and a strip
 * of four reference-object tiles. The sparkline and the strip colour a load by the same 12 and 20
 * kg bands defined at the top of the anonymous namespace, so one load reads the same colour in
 * both. Sparkline bars get their heights and colours once, at construction; barRect only places
 * them from the current width at paint time. The strip builds its tiles once in its constructor,
 * and each tile paints itself from whether it is the highlighted one.
 */
#include "Dashboard/DashboardComponents.hpp"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "DesignSystem/Card.hpp"
#include "DesignSystem/OstColor.hpp"
#include "DesignSystem/OstFont.hpp"
#include "DesignSystem/Shapes.hpp"
#include "DesignSystem/StyledLabel.hpp"
#include "DesignSystem/Symbols.hpp"

namespace ostrel {
namespace {

// Lower edges of the mid and high load bands, in kg. bandColor counts exactly 12 as mid and
// exactly 20 as high, and zoneColours agrees by testing below each edge.
constexpr double midBandKg = 12;
constexpr double highBandKg = 20;

// Shared by minimumSizeHint and paintEvent, so the height reserved for labels matches the font
// they are drawn in.
QFont sparklineLabelFont() {
    return OstFont::mono(9.5, QFont::DemiBold);
}

// One tile of the scale strip: the object's symbol over its name on a small rounded surface.
class ScaleTile : public QWidget {
public:
    static constexpr double symbolPx = 20;
    static constexpr double nameSizePx = 10.5;
    static constexpr double minNameScale = 0.8;

    ScaleTile(const ObjectScaleStrip::Item& item, bool current, const ObjectScaleStrip::ZoneColours& colours,
              QWidget* parent)
        : QWidget(parent), item_(item), current_(current), colours_(colours) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override {
        const QFontMetricsF metrics(nameFont(1.0));
        // The same vertical stack the paint uses: 10 px top, the symbol, a 5 px gap, one name
        // line, 8 px bottom.
        const double height = 10 + symbolPx + 5 + metrics.height() + 8;
        // Wide enough for the unscaled name plus the 4 px inset on each side of the text area.
        return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(qstr(item_.name)) + 8)),
                     static_cast<int>(std::ceil(height)));
    }
    // Tiles may shrink to 40 px, narrower than their name; paintEvent then shrinks or elides the
    // name instead of the row overflowing.
    QSize minimumSizeHint() const override { return QSize(40, sizeHint().height()); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Only the highlighted tile is fully opaque; every other tile, surface and all, is drawn
        // at otherOpacity.
        painter.setOpacity(current_ ? 1.0 : ObjectScaleStrip::otherOpacity);
        paintSurface(painter, QRectF(rect()),
                     SurfaceStyle{current_ ? colours_.soft : QColor(Qt::transparent),
                                  current_ ? colours_.strong : OstColor::borderSubtle, 1.0, 8});

        const QColor ink = current_ ? colours_.strong : OstColor::textMuted;
        const QPixmap symbol = symbolPixmap(item_.icon, symbolPx, ink, devicePixelRatioF());
        const double symbolX = (width() - symbolPx) / 2.0;
        // A symbol name with no pixmap leaves the space blank, and the name stays where it would
        // be.
        if (!symbol.isNull()) painter.drawPixmap(QPointF(symbolX, 10), symbol);

        // The name keeps one line: it shrinks to 80 % before it is cut with an ellipsis.
        const QRectF textArea(4, 10 + symbolPx + 5, width() - 8, height() - (10 + symbolPx + 5) - 8);
        const QString name = qstr(item_.name);
        double scale = 1.0;
        const double natural = QFontMetricsF(nameFont(1.0)).horizontalAdvance(name);
        // Example: a 100 px name in a 90 px area scales to 0.9; in a 60 px area the ratio 0.6 is
        // raised to 0.8, and the elision below then cuts it to 60 px.
        if (natural > textArea.width()) scale = std::max(minNameScale, textArea.width() / natural);
        const QFont font = nameFont(scale);
        const QString shown = QFontMetricsF(font).elidedText(name, Qt::ElideRight, textArea.width());
        painter.setFont(font);
        painter.setPen(ink);
        painter.drawText(textArea, Qt::AlignHCenter | Qt::AlignTop, shown);
    }

private:
    static QFont nameFont(double scale) { return OstFont::sans(nameSizePx * scale, QFont::DemiBold); }

    ObjectScaleStrip::Item item_;
    bool current_;
    ObjectScaleStrip::ZoneColours colours_;
};

}  // namespace

// Neutral, and any value outside the three cases, falls through to the muted colour.
QColor deltaToneColor(DeltaTone tone) {
    switch (tone) {
        case DeltaTone::good:
            return OstColor::brand600;
        case DeltaTone::bad:
            return OstColor::loadHigh;
        case DeltaTone::neutral:
            break;
    }
    return OstColor::textMuted;
}

// Stacks the label, the figure and the optional delta top-down; the trailing stretch keeps them at
// the top when the card is given more height than it needs.
StatCard::StatCard(const Inputs& inputs, QWidget* parent) : DashSurface(DashSurface::card(), parent), inputs_(inputs) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 16, 18, 16);
    column->setSpacing(8);
    auto* label = dashLabel(inputs.label, OstFont::sans(12.5, QFont::DemiBold), OstColor::textMuted, this);
    label->setObjectName(QStringLiteral("statLabel"));
    column->addWidget(label);
    auto* figure =
        valueUnitRow(inputs.value, OstFont::tracked(OstFont::mono(28, QFont::Bold), -0.56), OstColor::textStrong,
                     inputs.unit, OstFont::mono(13, QFont::DemiBold), OstColor::textMuted, 4, this);
    figure->setObjectName(QStringLiteral("statFigure"));
    column->addWidget(figure);
    if (inputs.delta) {
        // Some deltas hold a sign the sans face lacks ("≥"); the kit's label keeps their lines at the face's pitch.
        auto* delta = new StyledLabel(
            *inputs.delta,
            TextStyle{.font = OstFont::sans(12, QFont::Normal), .colour = deltaToneColor(inputs.deltaTone)}, this);
        delta->setObjectName(QStringLiteral("statDelta"));
        column->addWidget(delta);
    }
    column->addStretch(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

// Heights and colours are fixed here from the buckets and range; a resize only moves and widens
// the bars in barRect.
LoadSparkline::LoadSparkline(std::vector<std::optional<double>> buckets, std::optional<QString> startLabel,
                             std::optional<QString> endLabel, double maxKg, double minKg, QWidget* parent)
    : QWidget(parent),
      bars_(barsFor(buckets, maxKg, minKg)),
      startLabel_(std::move(startLabel)),
      endLabel_(std::move(endLabel)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QColor LoadSparkline::bandColor(double kg) {
    if (kg >= highBandKg) return OstColor::loadHigh;
    if (kg >= midBandKg) return OstColor::loadMid;
    return OstColor::loadLow;
}

std::vector<LoadSparkline::Bar> LoadSparkline::barsFor(const std::vector<std::optional<double>>& buckets, double maxKg,
                                                       double minKg) {
    std::vector<Bar> bars;
    bars.reserve(buckets.size());
    for (const auto& kg : buckets) {
        if (!kg) {
            // A missing slot is a grey stub shorter than the floor of any measured bar, so a gap
            // in the data stays visible and unlike a low load.
            bars.push_back({emptyFraction, OstColor::surfaceInset});
            continue;
        }
        // Example with minKg 0 and maxKg 25: 10 kg gives 0.4; 2 kg gives 0.08, raised to the 0.16
        // floor; 30 kg gives 1.2, cut to full height. Loads below minKg also land on the floor.
        const double fraction = (*kg - minKg) / (maxKg - minKg);
        // NaN (an empty range at its bottom) fails both comparisons and lands on the floor.
        const double height = fraction > 1.0 ? 1.0 : (fraction >= floorFraction ? fraction : floorFraction);
        // The colour follows the absolute load, not its fraction, so a given kg has the same
        // colour whatever range the chart spans.
        QColor fill = bandColor(*kg);
        fill.setAlphaF(static_cast<float>(barOpacity));
        bars.push_back({height, fill});
    }
    return bars;
}

QRectF LoadSparkline::barRect(std::size_t index) const {
    const auto count = static_cast<double>(bars_.size());
    // An index past the last bar, and so every index of an empty chart, gives an empty rect.
    if (index >= bars_.size()) return {};
    const double widthPx = width();
    // Three pixels between bars while the bars stay at least as wide as their gaps; a day of many slots in a
    // narrow card narrows the gaps with the bars instead of running out of the card.
    const double gap = count > 1 ? std::min(gapPx, widthPx / (2 * count - 1)) : 0.0;
    // Example: 200 px and 10 bars give a gap of 3 and bars of (200 − 27) / 10 = 17.3 px; 100 px
    // and 48 bars give 100 / 95 ≈ 1.05 px for both gap and bar. A single bar takes the whole
    // width.
    const double barWidth = std::max(0.0, (widthPx - gap * (count - 1)) / count);
    const double height = barsHeightPx * bars_[index].heightFraction;
    const double x = static_cast<double>(index) * (barWidth + gap);
    // Bars stand on the bottom edge of the 56 px bar area, so a larger fraction reaches higher;
    // the label strip lies below that area.
    return QRectF(x, barsHeightPx - height, barWidth, height);
}

QSize LoadSparkline::sizeHint() const {
    return QSize(200, minimumSizeHint().height());
}

QSize LoadSparkline::minimumSizeHint() const {
    double height = barsHeightPx;
    // Label room is reserved only when at least one label exists, so an unlabelled sparkline is
    // exactly the bar height tall.
    if (hasLabels()) height += labelSpacingPx + QFontMetricsF(sparklineLabelFont()).height();
    return QSize(20, static_cast<int>(std::ceil(height)));
}

void LoadSparkline::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (std::size_t i = 0; i < bars_.size(); ++i) {
        painter.fillPath(continuousRoundedPath(barRect(i), 3), bars_[i].fill);
    }
    if (!hasLabels()) return;
    // Both labels share one rect under the bars, the start aligned left and the end right.
    const QRectF labels(0, barsHeightPx + labelSpacingPx, width(), height() - barsHeightPx - labelSpacingPx);
    painter.setFont(sparklineLabelFont());
    painter.setPen(OstColor::textSubtle);
    if (startLabel_) painter.drawText(labels, Qt::AlignLeft | Qt::AlignTop, *startLabel_);
    if (endLabel_) painter.drawText(labels, Qt::AlignRight | Qt::AlignTop, *endLabel_);
}

ObjectScaleStrip::ZoneColours ObjectScaleStrip::zoneColours(double kg) {
    if (kg < midBandKg) return {OstColor::loadLow, OstColor::loadLowSoft};
    if (kg < highBandKg) return {OstColor::loadMid, OstColor::loadMidSoft};
    return {OstColor::loadHigh, OstColor::loadHighSoft};
}

ObjectScaleStrip::ObjectScaleStrip(double kg, QWidget* parent) : QWidget(parent), kg_(kg) {
    auto* rowLayout = new QHBoxLayout(this);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(8);
    const ZoneColours colours = zoneColours(kg);
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Every tile gets the same load colours; only the tile at currentIndex shows them at full
        // opacity, and the stretch factor of 1 gives each tile an equal share of the width.
        auto* tile = new ScaleTile(items[i], i == currentIndex(), colours, this);
        tile->setObjectName(QStringLiteral("scaleTile%1").arg(i));
        rowLayout->addWidget(tile, 1, Qt::AlignVCenter);
    }
}

std::size_t ObjectScaleStrip::currentIndex() const {
    const ReferenceObject current = referenceObjectForKg(kg_);
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].object == current) return i;
    }
    // When the object for kg_ is not among items, the first tile is highlighted.
    return 0;
}

}  // namespace ostrel
