#include "Settings/SettingsSave.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "Settings/SettingsFolderLock.hpp"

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
    std::vector<fs::path> followed;
    (void)whereWritesLand(link, &followed);
    std::string said = link.string();
    for (const fs::path& target : followed) said += fmt::format(" links to {}, which", target.string());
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

// Makes the missing folders of `file`'s path, then runs `save`; a save that fails removes again the folders it made.
template <typename Save>
auto inMadeFolders(const fs::path& file, FileSystem& files, Save save) -> decltype(save(file)) {
    const fs::path path = fs::absolute(file);
    MadeFolders made;
    if (const FileResult folders = makeFolders(path.parent_path(), files, made); !folders) {
        made.removeAll();
        return failure(folders.error());
    }
    auto saved = save(path);
    if (!saved) made.removeAll();
    return saved;
}

}  // namespace

Result<FileIdentity, FileError> saveSettingsText(const fs::path& file, std::string_view text, FileSystem& files,
                                                 const FileSystem::BeforeReplacing& beforeReplacing) {
    return inMadeFolders(file, files,
                         [&](const fs::path& path) { return files.replaceUsersFile(path, text, beforeReplacing); });
}

FileResult saveFirstSettings(const fs::path& file, std::string_view text, FileSystem& files) {
    return inMadeFolders(file, files, [&](const fs::path& path) -> FileResult {
        // Resolved once: the lock, both saves and the removal of what they made go where writes through the path land.
        const auto landing = whereWritesLand(path);
        if (!landing) return failure(landing.error());
        const fs::path& target = landing.value();
        // At launch, before any window: another process's save is waited for as long as any save takes.
        auto lock = SettingsFolderLock::take(target.parent_path(), std::chrono::seconds(2),
                                             SettingsFolderLock::OnQuit::giveUp);
        if (!lock) return failure(lock.error());
        const auto taken = files.nameTaken(target);
        const bool stood = !taken || taken.value();
        // The placing save puts the file in place, run once the following save's new file is whole beside what stands;
        // the following save's new file then replaces it: the file stands beside a replacement's new file, as at every
        // later save. Where that finds no room, the following save fails before the placing save runs, and what stood
        // (nothing, or an empty file) stays as it was.
        const auto placingSave = [&] { return files.replaceUsersFile(target, text); };
        const auto saved = files.replaceUsersFile(target, text, placingSave);
        if (saved) return Unit{};
        // The following save failed after the placing save made the file (its folder could not be synced): gone again.
        if (!stood) (void)files.remove(target);
        return failure(saved.error());
    });
}

}  // namespace ostrel
