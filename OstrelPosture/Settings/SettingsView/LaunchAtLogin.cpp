/*
 * Builds an XDG autostart entry for the program and puts it in place. quoteExecArgument applies
 * two escape layers to the program path, and entryText embeds the result in the entry. entryPath
 * picks the folder from the environment, and apply either writes the entry through the real file
 * system or deletes it.
 */
#include "Settings/SettingsView/LaunchAtLogin.hpp"

#include <fmt/format.h>

#include "Foundation/Files.hpp"

namespace ostrel {
namespace fs = std::filesystem;

std::string LaunchAtLogin::quoteExecArgument(std::string_view argument) {
    std::string quoted = "\"";
    for (char c : argument) {
        // For example, /opt/a b$c first becomes "/opt/a b\$c". The second loop then doubles the
        // backslash, giving "/opt/a b\\$c".
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        // A doubled percent sign is read back as a literal percent sign, not as a field code such
        // as %f.
        if (c == '%') quoted += '%';
        quoted += c;
    }
    quoted += '"';
    // The Exec value is also a string value, whose own escapes are undone before the quoting is read.
    std::string value;
    for (char c : quoted) {
        switch (c) {
            case '\\':
                value += "\\\\";
                break;
            case '\n':
                value += "\\n";
                break;
            case '\r':
                value += "\\r";
                break;
            case '\t':
                value += "\\t";
                break;
            default:
                value += c;
        }
    }
    return value;
}

std::string LaunchAtLogin::entryText(std::string_view programPath) {
    return fmt::format("[Desktop Entry]\nType=Application\nName=Ostrel Posture\nExec={}\n",
                       quoteExecArgument(programPath));
}

std::optional<fs::path> LaunchAtLogin::entryPath(const EnvLookup& env) {
    fs::path config;
    // A relative XDG_CONFIG_HOME is ignored, and the path falls back to HOME.
    if (auto xdg = env("XDG_CONFIG_HOME"); xdg && fs::path(*xdg).is_absolute()) {
        config = *xdg;
    } else if (auto home = env("HOME"); home && fs::path(*home).is_absolute()) {
        config = fs::path(*home) / ".config";
    } else {
        return std::nullopt;
    }
    return config / "autostart" / fileName;
}

bool LaunchAtLogin::apply(bool enabled, std::string_view programPath, const EnvLookup& env) {
    auto path = entryPath(env);
    if (!path) return false;
    FileSystem& files = FileSystem::real();
    if (!enabled) return files.remove(*path).ok();
    // The autostart folder may not exist yet, so it is created before the entry is written.
    if (!files.createDirectories(path->parent_path())) return false;
    return files.writeAtomically(*path, entryText(programPath)).ok();
}

}  // namespace ostrel
