/*
 * Builds the subscription tab's pane: a plan row with a free badge, then a gradient tier card
 * holding a title with a status capsule, two benefit columns, and a waitlist row with a notify
 * button and a note. The notify button sets the opt-in in AppSettings. A connection to
 * notifyMeOptInChanged retitles the button, so its title follows the setting however that setting
 * changes. The pane takes only the settings from the view and keeps no state of its own.
 */
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <span>

#include "Copy/Copy.hpp"
#include "DesignSystem/OstButtons.hpp"
#include "DesignSystem/OstColor.hpp"
#include "DesignSystem/OstFont.hpp"
#include "DesignSystem/Shapes.hpp"
#include "Settings/SettingsView/PaneSupport.hpp"
#include "Settings/SettingsView/SettingsPanes.hpp"
#include "Settings/SettingsView/SettingsView.hpp"

namespace ostrel {
namespace {
using namespace PaneSupport;

// The tier card: a rounded tile with a sand-to-amber gradient and a hairline border, 10 px above and below.
class TierCard : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The tile is inset 10 px at the top and bottom. With the card layout's 26 px margins, the
        // content sits 16 px inside the tile.
        const QRectF tile = QRectF(rect()).adjusted(0, 10, 0, -10);
        QLinearGradient gradient(tile.topLeft(), tile.bottomRight());
        gradient.setColorAt(0, OstColor::sand50);
        gradient.setColorAt(1, OstColor::loadMidSoft);
        // The fill uses radius 20. The border is drawn on a rect inset half a pixel with radius
        // 19.5, so the 1 px stroke falls on whole pixels along the fill's edge.
        painter.fillPath(continuousRoundedPath(tile, 20), gradient);
        painter.setPen(QPen(OstColor::borderSubtle, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(continuousRoundedPath(tile.adjusted(0.5, 0.5, -0.5, -0.5), 19.5));
    }
};

// A column holds its header, then one benefit row per item, then a stretch that keeps columns of
// different lengths aligned at the top. An empty span gives the header alone.
QWidget* benefitColumn(std::string_view header, std::span<const std::string_view> items) {
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(
        settingsText(qstr(header), OstFont::tracked(OstFont::mono(9.5, QFont::Bold), 0.7), OstColor::stone500));
    for (std::string_view item : items) layout->addWidget(SettingsBlocks::benefitRow(qstr(item)));
    layout->addStretch(1);
    return column;
}

QString notifyTitle(const AppSettings& settings) {
    // The button title depends on the opt-in, so it is recomputed here both when the button is
    // built and when the setting changes.
    return qstr(settings.notifyMeOptIn() ? Copy::fakeDoorInLine : Copy::subNotify);
}

}  // namespace

QWidget* makeSubscriptionPane(SettingsView& view) {
    AppSettings& settings = view.settings();
    auto* pane = new QWidget;
    QVBoxLayout* layout = column(pane);
    auto* free = new CapsuleLabel(qstr(Copy::subFreeBadge), OstFont::tracked(OstFont::mono(10, QFont::Bold), 0.7),
                                  OstColor::textBrand, OstColor::brand50, QMargins(10, 4, 10, 4));
    layout->addWidget(SettingsBlocks::row(qstr(Copy::subPlanTitle), qstr(Copy::subPlanSub), free));

    auto* card = new TierCard;
    card->setObjectName(QStringLiteral("tier-card"));
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(16, 26, 16, 26);
    cardLayout->setSpacing(10);
    auto* header = new QHBoxLayout;
    header->addWidget(settingsText(qstr(Copy::subCardTitle), OstFont::tracked(OstFont::sans(15, QFont::Black), -0.3),
                                   OstColor::textStrong));
    header->addStretch(1);
    header->addWidget(new CapsuleLabel(qstr(Copy::subNotOpen), OstFont::tracked(OstFont::mono(9, QFont::Bold), 0.7),
                                       OstColor::sun300, OstColor::stone950, QMargins(9, 4, 9, 4)),
                      0, Qt::AlignVCenter);
    cardLayout->addLayout(header);
    auto* columns = new QHBoxLayout;
    columns->setSpacing(24);
    // Both columns get stretch 1, so they split the card's width evenly around the 24 px gap.
    columns->addWidget(benefitColumn(Copy::subGuardHeader, Copy::subGuardItems), 1);
    columns->addWidget(benefitColumn(Copy::subRecoveryHeader, Copy::subRecoveryItems), 1);
    cardLayout->addLayout(columns);
    auto* waitlist = new QHBoxLayout;
    waitlist->setSpacing(12);
    auto* notify = new OstPrimaryButton(notifyTitle(settings));
    notify->setObjectName(QStringLiteral("button-notify"));
    // The setting is only set while it is false, so later clicks leave it alone. The button is the
    // context object, so the connection ends when the pane is destroyed on a tab change.
    QObject::connect(notify, &QAbstractButton::clicked, notify, [&settings] {
        if (!settings.notifyMeOptIn()) settings.setNotifyMeOptIn(true);
    });
    // The button is also the context object here, so this handler cannot run after a tab change
    // destroys the pane, even though the settings object lives on.
    QObject::connect(&settings, &AppSettings::notifyMeOptInChanged, notify, [notify, &settings] {
        notify->setText(notifyTitle(settings));
        // The new title can change the button's width, so the layout is asked to measure it again.
        notify->updateGeometry();
    });
    waitlist->addWidget(notify, 0, Qt::AlignVCenter);
    // The note takes the height of its lines and stands centred on the button, however many lines it wraps onto.
    waitlist->addWidget(settingsWrappingText(qstr(Copy::subNoPriceNote),
                                             OstFont::tracked(OstFont::mono(9, QFont::Bold), 0.5), OstColor::stone500),
                        1, Qt::AlignVCenter);
    cardLayout->addLayout(waitlist);
    layout->addWidget(card);
    return pane;
}

}  // namespace ostrel
