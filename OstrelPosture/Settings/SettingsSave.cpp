#include "Settings/SettingsSave.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <vector>

#include <fmt/format.h>

namespace ostrel {

namespace fs = std::filesystem;

namespace {

// The folders a save made, removed again when it fails: the deepest first, each only while it is empty, so nothing
// another process put there meanwhile goes with it.
class MadeFolders {
public:
    void add(fs::path folder) { folders_.push_back(std::move(folder)); }
    void removeAll() {
        for (auto folder = folders_.rbegin(); folder != folders_.rend(); ++folder) (void)::rmdir(folder->c_str());
        folders_.clear();
    }

private:
    std::vector<fs::path> folders_;
};

// What a link into a missing folder is, for its line: "X links to Y, which is missing", or, through further links, "X
// links to Y, which links to Z, which is missing", so that only the name that is really missing is called so.
std::string linkIntoNothing(const fs::path& link) {
    std::string said = link.string();
    fs::path at = link;
    // The kernel's own bound on links followed in one lookup.
    for (int links = 0; links < 40; ++links) {
        std::error_code error;
        const fs::path target = fs::read_symlink(at, error);
        if (error) break;
        at = target.is_absolute() ? target : at.parent_path() / target;
        said += fmt::format(" links to {}, which", at.string());
        if (!fs::is_symlink(fs::symlink_status(at, error))) break;
    }
    return said + " is missing";
}

// Makes the missing folders of `folder` from the top, recording each in `made`.
FileResult makeFolders(const fs::path& folder, FileSystem& files, MadeFolders& made) {
    fs::path at;
    for (const auto& part : folder) {
        at /= part;
        struct stat st {};
        if (::lstat(at.c_str(), &st) == 0) {
            if (S_ISLNK(st.st_mode) && ::stat(at.c_str(), &st) != 0 && errno == ENOENT)
                return failure(FileError{ENOENT, linkIntoNothing(at)});
            continue;
        }
        if (errno != ENOENT) return failure(errorFor(errno, "cannot inspect", at));
        if (FileResult created = files.createDirectories(at); !created) return created;
        made.add(at);
    }
    return Unit{};
}

// Whether a file stands where a write through `path` lands.
std::optional<fs::path> standingFile(const fs::path& path) {
    const auto landing = whereWritesLand(path);
    struct stat st {};
    if (!landing || ::lstat(landing.value().c_str(), &st) != 0) return std::nullopt;
    return landing.value();
}

// Makes the missing folders of `file`'s path, then runs `save`; a save that fails removes again the folders it made.
template <typename Save>
FileResult inMadeFolders(const fs::path& file, FileSystem& files, Save save) {
    const fs::path path = fs::absolute(file);
    MadeFolders made;
    FileResult saved = makeFolders(path.parent_path(), files, made);
    if (saved) saved = save(path);
    if (!saved) made.removeAll();
    return saved;
}

}  // namespace

FileResult saveSettingsText(const fs::path& file, std::string_view text, FileSystem& files) {
    return inMadeFolders(file, files, [&](const fs::path& path) { return files.replaceUsersFile(path, text); });
}

FileResult saveFirstSettings(const fs::path& file, std::string_view text, FileSystem& files) {
    return inMadeFolders(file, files, [&](const fs::path& path) -> FileResult {
        auto lock = SettingsFolderLock::take(path);
        if (!lock) return failure(lock.error());
        const bool stood = standingFile(path).has_value();
        FileResult saved = files.replaceUsersFile(path, text);
        if (!saved || stood) return saved;
        // Made by this save: replaced once as every later save replaces it, or removed again.
        const std::optional<fs::path> made = standingFile(path);
        saved = files.replaceUsersFile(path, text);
        if (!saved && made) (void)files.remove(*made);
        return saved;
    });
}

Result<SettingsFolderLock, FileError> SettingsFolderLock::take(const fs::path& file) {
    const auto landing = whereWritesLand(file);
    if (!landing) return SettingsFolderLock(-1);
    const fs::path folder = landing.value().parent_path();
    SettingsFolderLock lock(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (lock.folder_ < 0) return SettingsFolderLock(-1);
    // Another process's save holds it for a few milliseconds; a wait of 400 tries 5 ms apart is far past any save.
    for (int tries = 0;;) {
        if (::flock(lock.folder_, LOCK_EX | LOCK_NB) == 0) return lock;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return SettingsFolderLock(-1);
        if (++tries == 400)
            return failure(FileError{EWOULDBLOCK, fmt::format("another process holds the lock of {}", folder.string())});
        ::usleep(5000);
    }
}

SettingsFolderLock::SettingsFolderLock(SettingsFolderLock&& other) noexcept : folder_(other.folder_) {
    other.folder_ = -1;
}

SettingsFolderLock::~SettingsFolderLock() {
    // Closing the descriptor releases the lock.
    if (folder_ >= 0) ::close(folder_);
}

}  // namespace ostrel
