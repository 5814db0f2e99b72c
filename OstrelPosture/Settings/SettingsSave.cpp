#include "Settings/SettingsSave.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

// Makes the missing folders of `folder` from the top, recording each in `made`.
FileResult makeFolders(const fs::path& folder, FileSystem& files, MadeFolders& made) {
    fs::path at;
    for (const auto& part : folder) {
        at /= part;
        struct stat st {};
        if (::lstat(at.c_str(), &st) == 0) {
            if (S_ISLNK(st.st_mode) && ::stat(at.c_str(), &st) != 0 && errno == ENOENT) {
                std::error_code error;
                const fs::path target = fs::read_symlink(at, error);
                return failure(FileError{
                    ENOENT, fmt::format("{} links to {}, which is missing", at.string(),
                                        (target.is_absolute() ? target : at.parent_path() / target).string())});
            }
            continue;
        }
        if (errno != ENOENT) return failure(errorFor(errno, "cannot inspect", at));
        if (FileResult created = files.createDirectories(at); !created) return created;
        made.add(at);
    }
    return Unit{};
}

}  // namespace

FileResult saveSettingsText(const fs::path& file, std::string_view text, FileSystem& files) {
    const fs::path path = fs::absolute(file);
    MadeFolders made;
    FileResult saved = makeFolders(path.parent_path(), files, made);
    if (saved) saved = files.replaceUsersFile(path, text);
    if (!saved) made.removeAll();
    return saved;
}

}  // namespace ostrel
