/*
 * Small builders the dashboard composes its pages from: fixed-size plain-text labels, wrapping
 * labels, rounded card surfaces that paint themselves, row and column layouts set on a widget, and
 * a figure-with-unit row. Each builder creates its widget or layout under the parent or widget it
 * is given, so Qt's parent ownership frees it. dashCard puts a 16-px-inset column layout on a card
 * surface, and valueUnitRow builds both of its labels with dashLabel.
 */
#include "Dashboard/DashboardWidgets.hpp"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "DesignSystem/Card.hpp"
#include "DesignSystem/OstColor.hpp"
#include "DesignSystem/StyledLabel.hpp"

namespace ostrel {

QLabel* dashLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Plain text shows markup-like characters in a figure or name literally instead of reading
    // them as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    // With a fixed policy the label keeps its size hint, so layouts neither stretch nor squeeze
    // it.
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return label;
}

StyledLabel* dashWrappingLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent,
                               Qt::Alignment alignment) {
    return wrappingText(text, font, colour, alignment, QSizePolicy::Preferred, parent);
}

DashSurface::DashSurface(const Look& look, QWidget* parent) : QWidget(parent), look_(look) {}

DashSurface::Look DashSurface::card() {
    return Look{OstColor::surfaceCard, OstColor::borderSubtle, 20, 1.0};
}

void DashSurface::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The opacity is set before painting, so it covers the fill and the border alike.
    painter.setOpacity(look_.opacity);
    // The border stroke is always 1 px wide; Look only says whether there is a border and its
    // colour.
    paintSurface(painter, QRectF(rect()), SurfaceStyle{look_.fill, look_.border, 1.0, look_.radiusPx});
}

QHBoxLayout* hboxOn(QWidget* widget, int spacingPx, const QMargins& margins) {
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacingPx);
    return layout;
}

QVBoxLayout* vboxOn(QWidget* widget, int spacingPx, const QMargins& margins) {
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacingPx);
    return layout;
}

DashSurface* dashCard(double spacingPx, QWidget* parent) {
    auto* card = new DashSurface(DashSurface::card(), parent);
    // The spacing is truncated toward zero, so 7.9 gives 7.
    vboxOn(card, static_cast<int>(spacingPx), QMargins(16, 16, 16, 16));
    return card;
}

QWidget* valueUnitRow(const QString& value, const QFont& valueFont, const QColor& valueColour,
                      const std::optional<QString>& unit, const QFont& unitFont, const QColor& unitColour, int gapPx,
                      QWidget* parent) {
    auto* rowWidget = new QWidget(parent);
    QHBoxLayout* rowLayout = hboxOn(rowWidget, gapPx);
    auto* valueLabel = dashLabel(value, valueFont, valueColour, rowWidget);
    valueLabel->setObjectName(QStringLiteral("value"));
    rowLayout->addWidget(valueLabel, 0, Qt::AlignBottom);
    if (unit) {
        auto* unitLabel = dashLabel(*unit, unitFont, unitColour, rowWidget);
        unitLabel->setObjectName(QStringLiteral("unit"));
        // Both sit on the row's bottom; lifting the unit by the difference of the descents puts the two texts on
        // one baseline.
        const int lift = QFontMetrics(valueFont).descent() - QFontMetrics(unitFont).descent();
        // Example: a value descent of 6 and a unit descent of 4 lift the unit 2 px. A negative
        // difference is clamped to 0, which leaves the unit on the bottom.
        unitLabel->setContentsMargins(0, 0, 0, std::max(0, lift));
        rowLayout->addWidget(unitLabel, 0, Qt::AlignBottom);
    }
    // The stretch takes the row's spare width, so the value and unit stay packed to the left.
    rowLayout->addStretch(1);
    return rowWidget;
}

}  // namespace ostrel
