#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "MCPShared/SupportFolder.hpp"

namespace ostrel {

// Starting the application at login through an XDG autostart entry.
struct LaunchAtLogin {
    static constexpr std::string_view fileName = "OstrelPosture.desktop";

    // One argument of an Exec line: in double quotes with '"', '`', '$' and '\' escaped by a backslash, '%'
    // doubled (no field code), then escaped once more as a desktop-entry string value ('\' doubled, line breaks
    // and tabs as \n, \r, \t), so the launcher reads back exactly `argument`.
    static std::string quoteExecArgument(std::string_view argument);
    // The whole entry for the program at `programPath`.
    static std::string entryText(std::string_view programPath);
    // $XDG_CONFIG_HOME/autostart/OstrelPosture.desktop, or ~/.config/autostart when XDG_CONFIG_HOME is unset or
    // relative; nothing without an absolute home.
    static std::optional<std::filesystem::path> entryPath(const EnvLookup& env = processEnv);

    // Writes the entry atomically (true) or removes it (false; a missing entry is no failure). False when that
    // failed.
    static bool apply(bool enabled, std::string_view programPath, const EnvLookup& env = processEnv);
};

}  // namespace ostrel
