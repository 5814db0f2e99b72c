/*
 * Builds the Nudges settings pane. A master switch sits on top, with an options block beneath it
 * that is shown only while nudges are on. The block holds the style pills, a cooldown chip that
 * follows cooldownMinutesChanged, the L3 switch, and the sound switch. The L3 switch asks the
 * notification controller for authorization when turned on, and that controller may be absent. A
 * footer note closes the column.
 */
#include "Copy/Copy.hpp"
#include "DesignSystem/OstColor.hpp"
#include "DesignSystem/OstFont.hpp"
#include "Nudge/L3NotificationController.hpp"
#include "Settings/SettingsView/PaneSupport.hpp"
#include "Settings/SettingsView/SettingsPanes.hpp"
#include "Settings/SettingsView/SettingsView.hpp"

namespace ostrel {
using namespace PaneSupport;

QWidget* makeNudgesPane(SettingsView& view) {
    AppSettings& settings = view.settings();
    // The controller may be null. The L3 switch checks for that before using it, so the pane still
    // works without one.
    L3NotificationController* l3 = view.context().l3Controller;
    auto* pane = new QWidget;
    QVBoxLayout* layout = column(pane);
    auto* nudges = settingSwitch(settings, &AppSettings::nudgesEnabled, &AppSettings::setNudgesEnabled,
                                 &AppSettings::nudgesEnabledChanged, QStringLiteral("switch-nudgesEnabled"));
    layout->addWidget(SettingsBlocks::row(qstr(Copy::setNudgesTitle), qstr(Copy::setNudgesSub), nudges));

    // Shown only while nudges are on.
    auto* block = new QWidget;
    block->setObjectName(QStringLiteral("nudges-options"));
    // This column has zero margins and spacing, so the block's rows line up with the pane's own
    // rows.
    QVBoxLayout* rows = column(block);
    rows->addWidget(SettingsBlocks::divider());
    rows->addWidget(SettingsBlocks::row(
        qstr(Copy::setStyleTitle), qstr(Copy::setStyleSub),
        settingPills<NudgeStyle>(
            settings, SettingsLines::nudgeStyleLabels(), &AppSettings::nudgeStyle, &AppSettings::nudgeStyleChanged,
            [&settings](NudgeStyle v) { settings.setNudgeStyle(v); }, QStringLiteral("pills-nudgeStyle"))));
    rows->addWidget(SettingsBlocks::divider());
    // The chip starts with the current cooldown text. The connection below rewrites it on each
    // change, and because the chip is the context object, the connection ends when the chip is
    // destroyed.
    auto* chip = new CapsuleLabel(QString::fromStdString(SettingsLines::cooldownChip(settings.cooldownMinutes())),
                                  OstFont::sans(12, QFont::Bold), OstColor::textStrong, OstColor::btnSoftBg,
                                  QMargins(14, 7, 14, 7));
    chip->setObjectName(QStringLiteral("chip-cooldown"));
    QObject::connect(&settings, &AppSettings::cooldownMinutesChanged, chip, [chip, &settings] {
        chip->setText(QString::fromStdString(SettingsLines::cooldownChip(settings.cooldownMinutes())));
    });
    rows->addWidget(SettingsBlocks::row(qstr(Copy::setBetweenTitle), qstr(Copy::setBetweenSub), chip));
    rows->addWidget(SettingsBlocks::divider());
    rows->addWidget(SettingsBlocks::row(qstr(Copy::setQuietTitle), qstr(Copy::setQuietSub),
                                        SettingsBlocks::softButton(qstr(Copy::setChange), {})));
    rows->addWidget(SettingsBlocks::divider());
    auto* l3Switch = settingSwitch(
        settings, &AppSettings::l3Enabled, &AppSettings::l3EnabledChanged,
        [&settings, l3](bool value) {
            // The setting is stored first. Authorization is requested only when the switch turns
            // on and a controller is present; turning it off only stores false.
            settings.setL3Enabled(value);
            if (value && l3) l3->requestAuthorizationIfNeeded();
        },
        QStringLiteral("switch-l3Enabled"));
    rows->addWidget(SettingsBlocks::row(qstr(Copy::setL3Title), qstr(Copy::setL3Sub), l3Switch));
    rows->addWidget(SettingsBlocks::divider());
    auto* sound = settingSwitch(settings, &AppSettings::soundEnabled, &AppSettings::setSoundEnabled,
                                &AppSettings::soundEnabledChanged, QStringLiteral("switch-soundEnabled"));
    rows->addWidget(SettingsBlocks::row(qstr(Copy::setSoundTitle), qstr(Copy::setSoundSub), sound));
    // Shown or hidden once in the pane: a widget without a parent that is shown opens as a window of its own, which
    // takes the keyboard from the settings window.
    layout->addWidget(block);
    block->setVisible(settings.nudgesEnabled());
    // This keeps the block's visibility in step with the master switch, whichever window or code
    // changes the setting.
    QObject::connect(&settings, &AppSettings::nudgesEnabledChanged, block,
                     [block, &settings] { block->setVisible(settings.nudgesEnabled()); });

    // The footer sits outside the options block, so it stays visible while nudges are off.
    auto* footer = settingsWrappingText(qstr(Copy::nudgesFooter), OstFont::sans(11, QFont::Normal),
                                        OstColor::textSubtle, Qt::AlignHCenter | Qt::AlignTop);
    footer->setObjectName(QStringLiteral("nudges-footer"));
    footer->setContentsMargins(0, 14, 0, 0);
    layout->addWidget(footer);
    return pane;
}

}  // namespace ostrel
