/*
 * Maps each settings tab to its sidebar label, taken from Copy, and to the name of its sidebar
 * symbol. Both switches cover all seven tabs. For any value outside the enum's cases, both return
 * an empty view.
 */
#include "Settings/SettingsView/SettingsTab.hpp"

#include "Copy/Copy.hpp"

namespace ostrel {

std::string_view settingsTabLabel(SettingsTab tab) {
    switch (tab) {
        case SettingsTab::account:
            return Copy::setTabAccount;
        case SettingsTab::general:
            return Copy::setTabGeneral;
        case SettingsTab::nudges:
            return Copy::setTabNudges;
        case SettingsTab::calibration:
            return Copy::setTabCalibration;
        case SettingsTab::privacy:
            return Copy::setTabPrivacy;
        case SettingsTab::mcp:
            return Copy::setTabMCP;
        case SettingsTab::subscription:
            return Copy::setTabSubscription;
    }
    // Reached only by a value outside the enum's cases; the label is then empty.
    return {};
}

std::string_view settingsTabSymbol(SettingsTab tab) {
    switch (tab) {
        case SettingsTab::account:
            return "person";
        case SettingsTab::general:
            return "gearshape";
        case SettingsTab::nudges:
            return "bell";
        case SettingsTab::calibration:
            return "video";
        case SettingsTab::privacy:
            return "checkmark.shield";
        case SettingsTab::mcp:
            return "powerplug";
        case SettingsTab::subscription:
            return "flame";
    }
    // Likewise an empty symbol name for a value outside the enum's cases.
    return {};
}

}  // namespace ostrel
