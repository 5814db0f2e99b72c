#pragma once
#include <filesystem>
#include <string_view>

#include "Foundation/Files.hpp"

namespace ostrel {

// Saves `text` as the settings file `file` through the kit's writer for a file the user keeps (replaceUsersFile): it
// lands where the kernel resolves the path, every byte written and synced before it replaces the old file, which a
// failed save leaves whole. Missing folders of the path as it is named are made (0700), as on a fresh machine, but
// nothing behind a link: a link into a missing folder stands for a volume that is not mounted. A save that fails
// removes again the folders it made (each only while it is empty), so it leaves the path as it found it.
FileResult saveSettingsText(const std::filesystem::path& file, std::string_view text, FileSystem& files);

}  // namespace ostrel
