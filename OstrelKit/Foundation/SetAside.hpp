#pragma once
#include <filesystem>
#include <optional>
#include <string_view>

#include "Foundation/Files.hpp"

namespace ostrel {

// What a file that can never be read is renamed to: its own name with ".corrupt" appended, or ".corrupt-2",
// ".corrupt-3", ... when that name is taken, so a later bad file never replaces an earlier copy.
inline constexpr std::string_view setAsideSuffix = ".corrupt";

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
