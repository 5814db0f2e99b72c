#include "Onboarding/OptionCard.hpp"

#include <QEvent>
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
    setMinimumHeight(minCardHeightPx);
    setCheckable(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, paddingVerticalPx, 14, paddingVerticalPx);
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

OptionCard::~OptionCard() {
    delete badge_.data();
}

void OptionCard::setSelected(bool selected) {
    if (look_.selected == selected) return;
    look_.selected = selected;
    update();
}

void OptionCard::showBadgeOn(QWidget& host) {
    if (!look_.isDefault || badge_ || !host.isAncestorOf(this)) return;
    auto* badge = new Capsule(OstColor::stone950, std::nullopt, QMargins(8, 3, 8, 3), &host);
    badge->setObjectName(QStringLiteral("option-default-badge"));
    badge->add(CalibrationParts::text(Copy::ob7Default, OstFont::tracked(OstFont::mono(9, QFont::Bold), 0.7),
                                      OstColor::sand50, Qt::AlignLeft, false));
    // A click on the badge's lower half reaches the card under it.
    badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    badge_ = badge;
    badgeHost_ = &host;
    // The card moves with every widget between it and the host; each of them says when.
    for (QWidget* widget = this; widget != &host; widget = widget->parentWidget()) widget->installEventFilter(this);
    placeBadge();
}

void OptionCard::placeBadge() {
    if (!badge_ || !badgeHost_) return;
    const QSize size = badge_->sizeHint();
    const QPoint top = mapTo(badgeHost_.data(), QPoint(width() / 2, 0));
    badge_->setGeometry(top.x() - size.width() / 2, top.y() - badgeRisePx, size.width(), size.height());
    badge_->setVisible(isVisibleTo(badgeHost_.data()));
    badge_->raise();
}

bool OptionCard::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            placeBadge();
            break;
        default:
            break;
    }
    return QAbstractButton::eventFilter(watched, event);
}

void OptionCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintSurface(painter, QRectF(rect()),
                 SurfaceStyle{.fill = OstColor::surfaceCard,
                              .stroke = look_.selected ? OstColor::stone950 : OstColor::borderSubtle,
                              .strokeWidthPx = borderWidthPx(),
                              .radiusPx = 14});
}

}  // namespace ostrel
