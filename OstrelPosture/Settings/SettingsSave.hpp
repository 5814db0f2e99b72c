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
FileResult saveSettingsText(const std::filesystem::path& file, std::string_view text, FileSystem& files);

// The first save of a launch that finds no settings to read: it counts only once every later save can follow it. So
// where no file stands yet, the file is made and then replaced once, as every later save replaces it (a new temporary
// beside the standing file, then the rename); a volume with room for one small file takes the first but never the
// second. When any step fails, what the save made is removed again (the file it made, then its folders), so the next
// launch finds nothing to read either.
FileResult saveFirstSettings(const std::filesystem::path& file, std::string_view text, FileSystem& files);

// Holds the lock of the folder a settings file is saved into, from the re-read of the file to the rename of its new
// version, so that two processes storing at once each lay their changes over the other's: a flock on the folder's own
// descriptor, which makes and removes no name beside the user's file. A folder that does not exist yet holds nothing
// to lose, and one that takes no lock (NFS without a lock service) is saved into without one.
class SettingsFolderLock {
public:
    // Waits up to two seconds for another process's save to end; past that the save fails (EWOULDBLOCK) and its
    // changes are held for the next.
    static Result<SettingsFolderLock, FileError> take(const std::filesystem::path& file);
    SettingsFolderLock(SettingsFolderLock&& other) noexcept;
    SettingsFolderLock& operator=(SettingsFolderLock&&) = delete;
    SettingsFolderLock(const SettingsFolderLock&) = delete;
    ~SettingsFolderLock();

private:
    explicit SettingsFolderLock(int folder) : folder_(folder) {}
    int folder_ = -1;
};

}  // namespace ostrel
