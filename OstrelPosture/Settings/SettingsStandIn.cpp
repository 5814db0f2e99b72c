#include "Settings/SettingsStandIn.hpp"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <charconv>
#include <mutex>
#include <string>

#include "Foundation/Files.hpp"

namespace ostrel {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view folderPrefix = "ostrel-settings-";

// Whether `path` is a folder itself, not a link to one, and this user's: the only kind the stand-in code removes.
bool ownFolder(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

// This process's stand-in: made on first use, removed by its destructor at the return from main or exit(), or
// earlier by removeSettingsStandIn().
class StandInFolder {
public:
    ~StandInFolder() { remove(); }

    fs::path file() {
        const std::lock_guard lock(mutex_);
        if (!file_.empty()) return file_;
        const fs::path folder = standInBase() / (std::string(folderPrefix) + std::to_string(::getpid()));
        // A folder of this process's name can only be one left behind by an earlier process that had its pid.
        if (ownFolder(folder)) (void)FileSystem::real().removeAll(folder);
        if (::mkdir(folder.c_str(), 0700) == 0) {
            made_ = folder;
            file_ = folder / "OstrelPosture.ini";
        } else {
            // A path whose folder nobody can make: saves fail, and Qt keeps the changes in memory.
            file_ = "/dev/null/OstrelPosture.ini";
        }
        return file_;
    }

    void remove() {
        const std::lock_guard lock(mutex_);
        if (made_.empty()) return;
        (void)FileSystem::real().removeAll(made_);
        made_.clear();
    }

private:
    std::mutex mutex_;
    fs::path file_;
    fs::path made_;
};

StandInFolder& standIn() {
    static StandInFolder folder;
    return folder;
}

}  // namespace

fs::path settingsStandIn() { return standIn().file(); }

void removeSettingsStandIn() { standIn().remove(); }

fs::path standInBase() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString base = QDir::isAbsolutePath(runtime) && QFileInfo(runtime).isDir() ? runtime : QDir::tempPath();
    return fs::path(base.toStdString());
}

std::optional<pid_t> standInOwner(std::string_view folderName) {
    if (!folderName.starts_with(folderPrefix)) return std::nullopt;
    const std::string_view digits = folderName.substr(folderPrefix.size());
    if (digits.empty() || digits.front() < '1' || digits.front() > '9') return std::nullopt;
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return pid;
}

void sweepGoneStandIns(const fs::path& base) {
    FileSystem& files = FileSystem::real();
    const auto names = files.list(base);
    if (!names) return;
    for (const std::string& name : names.value()) {
        const auto pid = standInOwner(name);
        if (!pid || *pid == ::getpid()) continue;
        const fs::path folder = base / name;
        if (!ownFolder(folder)) continue;
        // Only "no such process" says the owner is gone; a process this user may not signal (EPERM) is alive.
        if (::kill(*pid, 0) == 0 || errno != ESRCH) continue;
        (void)files.removeAll(folder);
    }
}

}  // namespace ostrel
