#pragma once
#include <array>
#include <optional>
#include <string_view>
#include <utility>

#include "Domain/Settings.hpp"  // RawNames

namespace ostrel {

// The settings window's tabs, in sidebar order. Raw values are the case names, letter case included.
enum class SettingsTab { account, general, nudges, calibration, privacy, mcp, subscription };

template <>
struct RawNames<SettingsTab> {
    static constexpr std::array<std::pair<SettingsTab, std::string_view>, 7> table{{
        {SettingsTab::account, "account"},
        {SettingsTab::general, "general"},
        {SettingsTab::nudges, "nudges"},
        {SettingsTab::calibration, "calibration"},
        {SettingsTab::privacy, "privacy"},
        {SettingsTab::mcp, "mcp"},
        {SettingsTab::subscription, "subscription"},
    }};
};

// The tab of a raw value; any other text, also in other letter case, gives nothing.
inline std::optional<SettingsTab> settingsTab(std::string_view raw) {
    return fromRaw<SettingsTab>(raw);
}

// The sidebar's label and symbol name of a tab.
std::string_view settingsTabLabel(SettingsTab tab);
std::string_view settingsTabSymbol(SettingsTab tab);

}  // namespace ostrel
