#pragma once
#include <filesystem>
#include <optional>
#include <string_view>

#include "Foundation/Files.hpp"

namespace ostrel {

// What a file that can never be read is renamed to: its own name with ".corrupt" appended, or ".corrupt-2",
// ".corrupt-3", ... when that name is taken, so a later bad file never replaces an earlier copy.
inline constexpr std::string_view setAsideSuffix = ".corrupt";

// Moves `path` beside itself under the first free set-aside name and writes one "OSTREL:" line naming both files
// and `why`. Returns the new path; nothing when the move failed (the file then stays where it was).
std::optional<std::filesystem::path> setAside(FileSystem& files, const std::filesystem::path& path,
                                              std::string_view why);

}  // namespace ostrel
