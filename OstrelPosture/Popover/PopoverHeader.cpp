#include "Popover/PopoverHeader.hpp"

#include <QHBoxLayout>
#include <QPainter>

#include "Copy/Copy.hpp"
#include "DesignSystem/ColourDot.hpp"
#include "DesignSystem/OstAsset.hpp"
#include "DesignSystem/OstColor.hpp"
#include "DesignSystem/OstFont.hpp"
#include "DesignSystem/Shapes.hpp"

namespace ostrel {
namespace {

constexpr int kLogoSidePx = 18;
constexpr double kLogoRadiusPx = 5;

}  // namespace

BadgeView::BadgeView(const EngineUpdate& update, QWidget* parent)
    : PlainButton(QString(), new QHBoxLayout(), parent), look_(PopoverLooks::badge(update)) {
    setObjectName(QStringLiteral("badge"));
    auto* row = static_cast<QHBoxLayout*>(layout());
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    dot_ = new ColourDot(look_.dot, 6, this);
    dot_->setObjectName(QStringLiteral("badgeDot"));
    text_ = popoverLabel(look_.text, OstFont::tracked(OstFont::mono(10, QFont::Bold), 0.7), look_.textColour, false,
                         Qt::AlignLeft, this);
    text_->setObjectName(QStringLiteral("badgeText"));
    chevron_ = new SymbolView("chevron.right", 8, QFont::Bold, OstColor::textBrand, this);
    chevron_->setObjectName(QStringLiteral("badgeChevron"));
    row->addWidget(dot_, 0, Qt::AlignVCenter);
    row->addWidget(text_, 0, Qt::AlignVCenter);
    row->addWidget(chevron_, 0, Qt::AlignVCenter);
    chevron_->setVisible(look_.chevron);
    setAccessibleName(qstr(look_.text));
}

void BadgeView::apply(const EngineUpdate& update) {
    PopoverLooks::BadgeLook look = PopoverLooks::badge(update);
    if (look == look_) return;
    look_ = std::move(look);
    dot_->setColour(look_.dot);
    text_->setText(qstr(look_.text));
    text_->setColour(look_.textColour);
    chevron_->setVisible(look_.chevron);
    setAccessibleName(qstr(look_.text));
}

PopoverHeader::PopoverHeader(const EngineUpdate& update, std::function<void()> onPeek, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("header"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new ProductMarkView(kLogoSidePx, kLogoRadiusPx, this), 0, Qt::AlignVCenter);
    row->addWidget(popoverLabel(Copy::appName, OstFont::sans(14, QFont::ExtraBold), OstColor::textStrong, false,
                                Qt::AlignLeft, this),
                   0, Qt::AlignVCenter);
    row->addWidget(popoverLabel(Copy::appSubtitle, OstFont::sans(14, QFont::Medium), OstColor::textMuted, false,
                                Qt::AlignLeft, this),
                   0, Qt::AlignVCenter);
    row->addStretch(1);
    badge_ = new BadgeView(update, this);
    connect(badge_, &QAbstractButton::clicked, this, [onPeek = std::move(onPeek)] { onPeek(); });
    row->addWidget(badge_, 0, Qt::AlignVCenter);
}

void PopoverHeader::apply(const EngineUpdate& update) {
    badge_->apply(update);
}

}  // namespace ostrel
