#pragma once
#include <filesystem>
#include <string_view>

#include "Foundation/Files.hpp"
#include "Foundation/Result.hpp"

namespace ostrel {

// Saves `text` as the settings file `file` through the kit's writer for a file the user keeps (replaceUsersFile): it
// lands where the kernel resolves the path, every byte written and synced before it replaces the old file, which a
// failed save leaves whole. Missing folders of the path as it is named are made (0700), as on a fresh machine, but
// nothing behind a link: a link into a missing folder stands for a volume that is not mounted. A save that fails
// removes again the folders it made (each only while it is empty), so it leaves the path as it found it.
// `beforeReplacing` runs once the new file is whole, just before it replaces the old one. Gives the identity of the file
// as this save left it.
Result<FileIdentity, FileError> saveSettingsText(const std::filesystem::path& file, std::string_view text,
                                                 FileSystem& files,
                                                 const FileSystem::BeforeReplacing& beforeReplacing = {});

// The first save of a launch that finds no settings to read: it counts only once every later save can follow it. So
// the file is saved twice, by two saves nested one in the other. The following save writes its new file whole beside
// what was there (nothing, an empty file, one without a key); only then does the placing save put the file in place,
// and the following save's new file replaces it, as every later save replaces the file; a volume with room for one
// small file takes neither. When any step fails, what stood is as it was, and what the save made is removed again (the
// file it made, then its folders), so the next launch finds nothing to read either.
FileResult saveFirstSettings(const std::filesystem::path& file, std::string_view text, FileSystem& files);

}  // namespace ostrel
