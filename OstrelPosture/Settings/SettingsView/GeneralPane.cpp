/*
 * Builds the General settings pane as a column of rows separated by dividers, each row binding one
 * control to an AppSettings value through the PaneSupport helpers. The launch-at-login switch does
 * more than store its value: it also writes or removes the autostart entry. When that fails, it
 * stores the opposite value again, so the switch and the stored setting never disagree with the
 * file on disk.
 */
#include <QCoreApplication>

#include "Copy/Copy.hpp"
#include "Settings/SettingsView/LaunchAtLogin.hpp"
#include "Settings/SettingsView/PaneSupport.hpp"
#include "Settings/SettingsView/SettingsPanes.hpp"
#include "Settings/SettingsView/SettingsView.hpp"

namespace ostrel {
namespace {
using namespace PaneSupport;

// Registers or removes the autostart entry; when that fails the setting goes back, which turns the switch back.
void applyLaunchAtLogin(AppSettings& settings, bool enabled) {
    // The Exec line must start the running executable itself, so its absolute path is taken here.
    if (!LaunchAtLogin::apply(enabled, QCoreApplication::applicationFilePath().toStdString()))
        settings.setLaunchAtLogin(!enabled);
}

}  // namespace

QWidget* makeGeneralPane(SettingsView& view) {
    AppSettings& settings = view.settings();
    auto* pane = new QWidget;
    QVBoxLayout* layout = column(pane);
    auto* launch = settingSwitch(
        settings, &AppSettings::launchAtLogin, &AppSettings::launchAtLoginChanged,
        [&settings](bool value) {
            // The value is stored before the entry is written so that a failure can restore it.
            // For example, if HOME and XDG_CONFIG_HOME are both missing, turning the switch on
            // finds no entry path, so apply answers false and the setting goes back to false.
            // settingSwitch then reads the getter again, so the switch shows off.
            settings.setLaunchAtLogin(value);
            applyLaunchAtLogin(settings, value);
        },
        QStringLiteral("switch-launchAtLogin"));
    layout->addWidget(SettingsBlocks::row(qstr(Copy::setLaunchTitle), qstr(Copy::setLaunchSub), launch));
    layout->addWidget(SettingsBlocks::divider());
    // Each pill is selected while menuBarNumber holds its value. A click stores that value, and
    // menuBarNumberChanged moves the selection.
    layout->addWidget(SettingsBlocks::row(
        qstr(Copy::setNumberTitle), qstr(Copy::setNumberSub),
        settingPills<MenuNumber>(
            settings, SettingsLines::menuNumberLabels(), &AppSettings::menuBarNumber,
            &AppSettings::menuBarNumberChanged, [&settings](MenuNumber v) { settings.setMenuBarNumber(v); },
            QStringLiteral("pills-menuBarNumber"))));
    layout->addWidget(SettingsBlocks::divider());
    layout->addWidget(SettingsBlocks::row(
        qstr(Copy::setIconTitle), qstr(Copy::setIconSub),
        settingPills<IconStyle>(
            settings, SettingsLines::iconStyleLabels(), &AppSettings::menuBarIconStyle,
            &AppSettings::menuBarIconStyleChanged, [&settings](IconStyle v) { settings.setMenuBarIconStyle(v); },
            QStringLiteral("pills-menuBarIconStyle"))));
    layout->addWidget(SettingsBlocks::divider());
    layout->addWidget(
        SettingsBlocks::row(qstr(Copy::setUnitsTitle), qstr(Copy::setUnitsSub),
                            settingPills<WeightUnit>(
                                settings, SettingsLines::unitLabels(), &AppSettings::unit, &AppSettings::unitChanged,
                                [&settings](WeightUnit v) { settings.setUnit(v); }, QStringLiteral("pills-unit"))));
    layout->addWidget(SettingsBlocks::divider());
    layout->addWidget(SettingsBlocks::row(qstr(Copy::setLangTitle), qstr(Copy::setLangSub),
                                          SettingsBlocks::softButton(qstr(Copy::setChange), {})));
    return pane;
}

}  // namespace ostrel
