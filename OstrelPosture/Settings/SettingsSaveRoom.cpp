#include "Settings/SettingsSaveRoom.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include <fmt/format.h>

namespace ostrel {

namespace fs = std::filesystem;

namespace {

// What a trial made, removed again when the trial ends: files first, then folders, the deepest first. A folder is
// removed only while it is empty, so nothing another process put there meanwhile goes with it.
class TrialMade {
public:
    explicit TrialMade(FileSystem& files) : files_(files) {}
    ~TrialMade() {
        for (const fs::path& file : madeFiles_) (void)files_.remove(file);
        for (auto folder = madeFolders_.rbegin(); folder != madeFolders_.rend(); ++folder)
            (void)::rmdir(folder->c_str());
    }
    TrialMade(const TrialMade&) = delete;
    TrialMade& operator=(const TrialMade&) = delete;

    void file(fs::path path) { madeFiles_.push_back(std::move(path)); }
    void folder(fs::path path) { madeFolders_.push_back(std::move(path)); }

private:
    FileSystem& files_;
    std::vector<fs::path> madeFiles_;
    std::vector<fs::path> madeFolders_;
};

constexpr const char* resumesOnceStorable = "the settings can be stored";

Unstorable cannotStore(std::string why) {
    return {.what = "cannot be stored: " + why, .resumesOnce = resumesOnceStorable};
}

Unstorable takesNoNewFile(const fs::path& folder, int code) {
    return cannotStore(fmt::format("folder {} takes no new file ({})", folder.string(), std::strerror(code)));
}

}  // namespace

std::optional<fs::path> saveTarget(const fs::path& file) {
    fs::path at = fs::absolute(file);
    for (int depth = 0; depth < 128; ++depth) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(at, error))) return at;
        const fs::path target = fs::read_symlink(at, error);
        if (error) return std::nullopt;
        at = (at.parent_path() / target).lexically_normal();
    }
    return std::nullopt;
}

std::optional<Unstorable> whyUnstorable(const fs::path& file, FileSystem& files) {
    const fs::path path = fs::absolute(file);
    TrialMade made(files);

    // The folders of the path, from the top.
    fs::path at;
    for (const auto& part : path.parent_path()) {
        at /= part;
        struct stat st {};
        if (::lstat(at.c_str(), &st) == 0) {
            if (S_ISLNK(st.st_mode) && ::stat(at.c_str(), &st) != 0 && errno == ENOENT)
                return cannotStore(
                    fmt::format("{} links to {}, which is missing", at.string(), saveTarget(at).value_or(at).string()));
            continue;
        }
        if (errno != ENOENT) continue;  // the lookup of the file has had its say on such a folder
        if (const FileResult folder = files.createDirectories(at); !folder)
            return cannotStore(
                fmt::format("folder {} cannot be made ({})", at.string(), std::strerror(folder.error().code)));
        made.folder(at);
    }

    // The file where the save lands: a link to nowhere has Qt make it where the link points, never its folder.
    const fs::path target = saveTarget(path).value_or(path);
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0) {
        const FileResult created = files.createExclusive(target, "");
        // One that appeared meanwhile is as good as one that was there.
        if (!created && created.error().code != EEXIST) {
            const int code = created.error().code;
            if (target == path) return takesNoNewFile(path.parent_path(), code);
            return Unstorable{.what = fmt::format("links to {}, which cannot be made ({})", target.string(),
                                                  code == ENOENT ? "its folder is missing" : std::strerror(code)),
                              .resumesOnce = "the file it links to can be made"};
        }
        if (created) made.file(target);
    }

    // Qt's save holds its lock file beside `file` while it writes a temporary file beside the file it replaces:
    // both are new files at once, beside the file made above (a volume with one free inode takes the file alone).
    for (const fs::path& trial : {tmpSibling(path.string() + ".lock"), tmpSibling(target)}) {
        (void)files.remove(trial);  // a leftover of an earlier trial
        if (const FileResult room = files.createExclusive(trial, ""); !room)
            return takesNoNewFile(trial.parent_path(), room.error().code);
        made.file(trial);
    }
    return std::nullopt;
}

}  // namespace ostrel
