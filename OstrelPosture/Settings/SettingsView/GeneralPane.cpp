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
            settings.setLaunchAtLogin(value);
            applyLaunchAtLogin(settings, value);
        },
        QStringLiteral("switch-launchAtLogin"));
    layout->addWidget(SettingsBlocks::row(qs(Copy::setLaunchTitle), qs(Copy::setLaunchSub), launch));
    layout->addWidget(SettingsBlocks::divider());
    layout->addWidget(SettingsBlocks::row(
        qs(Copy::setNumberTitle), qs(Copy::setNumberSub),
        settingPills<MenuNumber>(
            settings, SettingsLines::menuNumberLabels(), &AppSettings::menuBarNumber,
            &AppSettings::menuBarNumberChanged, [&settings](MenuNumber v) { settings.setMenuBarNumber(v); },
            QStringLiteral("pills-menuBarNumber"))));
    layout->addWidget(SettingsBlocks::divider());
    layout->addWidget(SettingsBlocks::row(
        qs(Copy::setIconTitle), qs(Copy::setIconSub),
        settingPills<IconStyle>(
            settings, SettingsLines::iconStyleLabels(), &AppSettings::menuBarIconStyle,
            &AppSettings::menuBarIconStyleChanged, [&settings](IconStyle v) { settings.setMenuBarIconStyle(v); },
            QStringLiteral("pills-menuBarIconStyle"))));
    layout->addWidget(SettingsBlocks::divider());
    layout->addWidget(
        SettingsBlocks::row(qs(Copy::setUnitsTitle), qs(Copy::setUnitsSub),
                            settingPills<WeightUnit>(
                                settings, SettingsLines::unitLabels(), &AppSettings::unit, &AppSettings::unitChanged,
                                [&settings](WeightUnit v) { settings.setUnit(v); }, QStringLiteral("pills-unit"))));
    layout->addWidget(SettingsBlocks::divider());
    layout->addWidget(SettingsBlocks::row(qs(Copy::setLangTitle), qs(Copy::setLangSub),
                                          SettingsBlocks::softButton(qs(Copy::setChange), {})));
    return pane;
}

}  // namespace ostrel
