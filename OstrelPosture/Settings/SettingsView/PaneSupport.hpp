#pragma once
#include <QString>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>
#include <initializer_list>
#include <optional>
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

// Pills for an enumerated choice: one per label, selected while `shown` gives its value (none when it gives
// nothing), shown again on each of the settings' `changes`; a click calls `choose` with the value (also for the
// selected one).
template <typename E>
SettingsPills* choicePills(AppSettings& settings, std::span<const std::pair<E, std::string_view>> labels,
                           std::function<std::optional<E>()> shown,
                           std::initializer_list<void (AppSettings::*)()> changes, std::function<void(E)> choose,
                           const QString& name) {
    std::vector<PillOption> options;
    for (const auto& choice : SettingsLines::pillChoices(labels, shown()))
        options.push_back({qstr(choice.label), choice.selected, [choose, value = choice.value] { choose(value); }});
    auto* pills = SettingsBlocks::pills(std::move(options));
    pills->setObjectName(name);
    const auto showAgain = [pills, labels, shown] {
        std::vector<bool> selected;
        for (const auto& choice : SettingsLines::pillChoices(labels, shown())) selected.push_back(choice.selected);
        pills->setSelection(selected);
    };
    for (auto changed : changes) QObject::connect(&settings, changed, pills, showAgain);
    return pills;
}

// Pills for an enumerated setting, selected while the setting has their value.
template <typename E>
SettingsPills* settingPills(AppSettings& settings, std::span<const std::pair<E, std::string_view>> labels,
                            E (AppSettings::*get)() const, void (AppSettings::*changed)(),
                            std::function<void(E)> choose, const QString& name) {
    return choicePills<E>(
        settings, labels, [&settings, get]() -> std::optional<E> { return (settings.*get)(); }, {changed},
        std::move(choose), name);
}

}  // namespace ostrel::PaneSupport
