#include "Onboarding/OptionCard.hpp"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "Calibration/CalibrationParts.hpp"
#include "Copy/Copy.hpp"
#include "DesignSystem/Card.hpp"
#include "DesignSystem/OstColor.hpp"
#include "DesignSystem/OstFont.hpp"
#include "DesignSystem/StyledLabel.hpp"
#include "DesignSystem/Symbols.hpp"

namespace ostrel {

OptionCard::OptionCard(const Look& look, QWidget* parent) : QAbstractButton(parent), look_(look) {
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(minCardHeightPx + badgeRisePx);
    setCheckable(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, paddingVerticalPx + badgeRisePx, 14, paddingVerticalPx);
    layout->setSpacing(6);
    layout->addStretch();
    auto* icon = new QLabel;
    icon->setPixmap(symbolForFont(look.icon, 15, QFont::DemiBold, OstColor::stone700));
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    layout->addWidget(CalibrationParts::text(look.title, OstFont::sans(14, QFont::Bold), OstColor::textStrong));
    layout->addWidget(CalibrationParts::text(look.body, OstFont::sans(11.5, QFont::Normal), OstColor::stone600));
    layout->addStretch();
    for (QWidget* child : findChildren<QWidget*>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void OptionCard::setSelected(bool selected) {
    if (look_.selected == selected) return;
    look_.selected = selected;
    update();
}

void OptionCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card(cardRect());
    paintSurface(painter, card,
                 SurfaceStyle{.fill = OstColor::surfaceCard,
                              .stroke = look_.selected ? OstColor::stone950 : OstColor::borderSubtle,
                              .strokeWidthPx = borderWidthPx(),
                              .radiusPx = 14});
    if (!look_.isDefault) return;
    const QFont font = OstFont::tracked(OstFont::mono(9, QFont::Bold), 0.7);
    const QString label = qstr(Copy::ob7Default);
    const QFontMetricsF metrics(font);
    const QSizeF size(metrics.horizontalAdvance(label) + 16, metrics.height() + 6);
    const QRectF badge(card.center().x() - size.width() / 2, card.top() - badgeRisePx, size.width(), size.height());
    paintSurface(painter, badge, SurfaceStyle{.fill = OstColor::stone950, .radiusPx = size.height() / 2});
    painter.setFont(font);
    painter.setPen(OstColor::sand50);
    painter.drawText(badge, Qt::AlignCenter, label);
}

}  // namespace ostrel
