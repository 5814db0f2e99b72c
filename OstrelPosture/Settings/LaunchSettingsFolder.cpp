#include "Settings/LaunchSettingsFolder.hpp"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <mutex>
#include <string>

#include "Foundation/Files.hpp"

namespace ostrel {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view folderPrefix = "ostrel-settings-";

// Whether `path` is a folder itself, not a link to one, and this user's: the only kind a sweep removes.
bool ownFolder(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

// This process's private settings folder: made on first use, removed by removeLaunchSettingsFolder() as the process
// ends. Never destroyed, so that nothing is done at exit in an order nobody chose.
class PrivateFolder {
public:
    PrivateFolder() : files_(FileSystem::real()) {}

    fs::path folder() {
        const std::lock_guard lock(mutex_);
        if (!folder_.empty()) return folder_;
        // The temporary folder is shared: a name made of the pid alone could be taken first by any local user, so a
        // random part follows it. mkdtemp makes the folder 0700, under a name nobody had.
        std::string folder =
            (launchFoldersBase() / (std::string(folderPrefix) + std::to_string(::getpid()) + "-XXXXXX")).string();
        if (::mkdtemp(folder.data())) {
            made_ = folder;
            folder_ = made_;
        } else {
            // A folder nobody can make: saves into it fail, and the changes are held in memory.
            folder_ = "/dev/null";
        }
        return folder_;
    }

    void remove() {
        const std::lock_guard lock(mutex_);
        if (made_.empty()) return;
        (void)files_.removeAll(made_);
        made_.clear();
    }

private:
    FileSystem& files_;
    std::mutex mutex_;
    fs::path folder_;
    fs::path made_;
};

PrivateFolder& privateFolder() {
    static auto* folder = new PrivateFolder;
    return *folder;
}

}  // namespace

fs::path launchSettingsFolder() { return privateFolder().folder(); }

fs::path settingsStandIn() { return launchSettingsFolder() / "OstrelPosture.ini"; }

void removeLaunchSettingsFolder() { privateFolder().remove(); }

fs::path launchFoldersBase() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString base = QDir::isAbsolutePath(runtime) && QFileInfo(runtime).isDir() ? runtime : QDir::tempPath();
    return fs::path(base.toStdString());
}

namespace {

// Whether `text` is a random part as mkdtemp makes it: six letters or digits.
bool randomPart(std::string_view text) {
    return text.size() == 6 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
           });
}

}  // namespace

std::optional<pid_t> launchFolderOwner(std::string_view folderName) {
    if (!folderName.starts_with(folderPrefix)) return std::nullopt;
    const std::string_view rest = folderName.substr(folderPrefix.size());
    if (rest.empty() || rest.front() < '1' || rest.front() > '9') return std::nullopt;
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
    if (error != std::errc()) return std::nullopt;
    const std::string_view after(end, static_cast<std::size_t>(rest.data() + rest.size() - end));
    if (!after.empty() && !(after.front() == '-' && randomPart(after.substr(1)))) return std::nullopt;
    return pid;
}

void sweepGoneLaunchFolders(const fs::path& base) {
    FileSystem& files = FileSystem::real();
    const auto names = files.list(base);
    if (!names) return;
    for (const std::string& name : names.value()) {
        const auto pid = launchFolderOwner(name);
        if (!pid || *pid == ::getpid()) continue;
        const fs::path folder = base / name;
        if (!ownFolder(folder)) continue;
        // Only "no such process" says the owner is gone; a process this user may not signal (EPERM) is alive.
        if (::kill(*pid, 0) == 0 || errno != ESRCH) continue;
        (void)files.removeAll(folder);
    }
}

}  // namespace ostrel
