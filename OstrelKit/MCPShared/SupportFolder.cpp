/*
 * Finds the support folder by trying several sources in a fixed order and taking the first
 * absolute path: an explicit variable, XDG_DATA_HOME, HOME, then the user's passwd entry. Because
 * the lookup is passed in as a function, callers can supply a different environment.
 */
#include "MCPShared/SupportFolder.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace ostrel {

namespace fs = std::filesystem;

std::optional<std::string> processEnv(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
}

namespace {
std::optional<fs::path> absolute(const std::optional<std::string>& value) {
    // Unset, empty or relative values such as "~/data" or "data" are rejected, so the next source
    // is tried.
    if (!value || value->empty() || (*value)[0] != '/') return std::nullopt;
    return fs::path(*value);
}

std::optional<fs::path> passwdHome() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when the system sets no limit; the buffer then falls back to 16384 bytes.
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // A lookup error, no entry or a null pw_dir all give nothing, and pw_dir itself must also be
    // absolute.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir) {
        return std::nullopt;
    }
    return absolute(std::string(found->pw_dir));
}
}  // namespace

std::optional<fs::path> resolveSupportFolder(const EnvLookup& env) {
    // An explicit support folder is used as it is; every other source gets the "OstrelPosture"
    // folder appended.
    if (auto dir = absolute(env("OSTREL_SUPPORT_DIR"))) return *dir;
    if (auto data = absolute(env("XDG_DATA_HOME"))) return *data / "OstrelPosture";
    if (auto home = absolute(env("HOME"))) return *home / ".local/share/OstrelPosture";
    if (auto home = passwdHome()) return *home / ".local/share/OstrelPosture";
    return std::nullopt;
}

}  // namespace ostrel
