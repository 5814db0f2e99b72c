#pragma once
#include <QString>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "DesignSystem/OstSwitch.hpp"
#include "DesignSystem/StyledLabel.hpp"
#include "Settings/AppSettings.hpp"
#include "Settings/SettingsView/SettingsBlocks.hpp"
#include "Settings/SettingsView/SettingsLines.hpp"

// Helpers the panes share: binding switches and pills to settings, and the pane's column.
namespace ostrel::PaneSupport {

// A pane: a column of rows and dividers without spacing.
inline QVBoxLayout* column(QWidget* pane) {
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

// A switch that shows a Boolean setting and follows its changes; a click hands the new value to `write`, which
// stores it (and may do more). Afterwards the switch shows whatever the setting holds.
template <typename Changed>
OstSwitch* settingSwitch(AppSettings& settings, bool (AppSettings::*get)() const, Changed changed,
                         std::function<void(bool)> write, const QString& name) {
    auto* control = new OstSwitch((settings.*get)());
    control->setObjectName(name);
    QObject::connect(&settings, changed, control, [control, &settings, get] { control->setOn((settings.*get)()); });
    QObject::connect(control, &OstSwitch::flipRequested, control,
                     [control, &settings, get, write = std::move(write)](bool value) {
                         write(value);
                         control->setOn((settings.*get)());
                     });
    return control;
}

// The same for a setting that a click only stores, through `set`.
template <typename Changed>
OstSwitch* settingSwitch(AppSettings& settings, bool (AppSettings::*get)() const, void (AppSettings::*set)(bool),
                         Changed changed, const QString& name) {
    return settingSwitch(
        settings, get, changed, [&settings, set](bool value) { (settings.*set)(value); }, name);
}

// Pills for an enumerated setting: one per label, selected while the setting has its value; a click calls
// `choose` with the value (also for the selected one).
template <typename E, typename Changed>
SettingsPills* settingPills(AppSettings& settings, std::span<const std::pair<E, std::string_view>> labels,
                            E (AppSettings::*get)() const, Changed changed, std::function<void(E)> choose,
                            const QString& name) {
    std::vector<PillOption> options;
    for (const auto& choice : SettingsLines::pillChoices(labels, (settings.*get)()))
        options.push_back({qstr(choice.label), choice.selected, [choose, value = choice.value] { choose(value); }});
    auto* pills = SettingsBlocks::pills(std::move(options));
    pills->setObjectName(name);
    QObject::connect(&settings, changed, pills, [pills, &settings, labels, get] {
        std::vector<bool> selected;
        for (const auto& choice : SettingsLines::pillChoices(labels, (settings.*get)()))
            selected.push_back(choice.selected);
        pills->setSelection(selected);
    });
    return pills;
}

}  // namespace ostrel::PaneSupport
