#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace ostrel {

using EnvLookup = std::function<std::optional<std::string>(const char* name)>;

// The process environment.
std::optional<std::string> processEnv(const char* name);

// Where all state lives, shared by the application and the server:
// OSTREL_SUPPORT_DIR when set and absolute, else $XDG_DATA_HOME/OstrelPosture when XDG_DATA_HOME is
// absolute, else $HOME/.local/share/OstrelPosture (HOME absolute), else the passwd entry's home.
// Nothing when none of these exists: there is deliberately no shared temporary-folder fallback.
std::optional<std::filesystem::path> resolveSupportFolder(const EnvLookup& env = processEnv);

}  // namespace ostrel
