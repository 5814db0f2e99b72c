#include "Foundation/SetAside.hpp"

#include <cerrno>

#include <fmt/format.h>

#include "Foundation/Diagnose.hpp"

namespace ostrel {

namespace {

// Enough for any folder a person keeps; past it the file stays where it is.
constexpr int maxSetAsideCopies = 1000;

}  // namespace

Result<std::filesystem::path, FileError> setAside(FileSystem& files, const std::filesystem::path& path,
                                                  std::string_view why, FolderWriters writers) {
    FileResult moved = Unit{};
    for (int copy = 1; copy <= maxSetAsideCopies; ++copy) {
        std::filesystem::path aside = path;
        aside += setAsideSuffix;
        if (copy > 1) aside += fmt::format("-{}", copy);
        moved = files.moveNoReplace(path, aside, writers);
        if (moved) {
            diagnose("OSTREL", fmt::format("set aside {} as {} ({})", path.string(), aside.filename().string(), why));
            return aside;
        }
        if (moved.error().code != EEXIST) break;
    }
    return failure(moved.error());
}

}  // namespace ostrel
