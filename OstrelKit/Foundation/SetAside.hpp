#pragma once
#include <filesystem>
#include <optional>
#include <string_view>

#include "Foundation/Files.hpp"

namespace ostrel {

// What a file that can never be read is renamed to: its own name with ".corrupt" appended, or ".corrupt-2",
// ".corrupt-3", ... when that name is taken, so a later bad file never replaces an earlier copy.
inline constexpr std::string_view setAsideSuffix = ".corrupt";

// A name setAside gives: the original file's name, the suffix and, for every copy after the first, "-" and a
// decimal number (`number`, empty for the first copy). Any digits count as a number here.
struct SetAsideName {
    std::string_view original;
    std::string_view number;
};
// What `fileName` is as a set-aside name, or nothing when it is none.
std::optional<SetAsideName> parseSetAsideName(std::string_view fileName);

// Moves `path` beside itself under the first free set-aside name (by the no-replace move, so a file system
// that refuses the kernel's no-replace flag still gets its copy, and where it refuses hard links too, one
// whose folder has `writers` thisProcessOnly) and writes one "OSTREL:" line naming both files and `why`.
// Returns the new path, or the last failure (the file then stays where it was).
Result<std::filesystem::path, FileError> setAside(FileSystem& files, const std::filesystem::path& path,
                                                  std::string_view why,
                                                  FolderWriters writers = FolderWriters::many);

// The latest set-aside copy of `path` lying beside it (the highest copy number), or nothing when there is none
// or the folder cannot be listed.
std::optional<std::filesystem::path> latestSetAsideCopy(const FileSystem& files, const std::filesystem::path& path);

}  // namespace ostrel
