#pragma once
#include <chrono>
#include <filesystem>

#include "Foundation/Files.hpp"
#include "Foundation/Result.hpp"

namespace ostrel {

// Held by a save of a settings file from its re-read of the file to the rename of its new version, so that two
// processes storing at once each lay their changes over the other's: a flock on the descriptor of the folder the
// file's writes land in, which makes and removes no name beside the user's file. A folder that cannot be opened holds
// nothing to lose, and one that takes no lock (NFS without a lock service) is saved into without one.
class SettingsFolderLock {
public:
    // What a quit asked for (quitRequested) does to a take that waits: the launch's wait gives up at once, so that no
    // wait holds the quit back; the last saves at exit, which run after it, wait on.
    enum class OnQuit { keepWaiting, giveUp };
    // Another process's save holds the lock for a few milliseconds. A take waits for it no longer than `patience`
    // (not at all on the window's thread), then fails with EWOULDBLOCK, naming the folder.
    static Result<SettingsFolderLock, FileError> take(const std::filesystem::path& folder,
                                                      std::chrono::milliseconds patience,
                                                      OnQuit onQuit = OnQuit::keepWaiting);
    SettingsFolderLock(SettingsFolderLock&& other) noexcept;
    SettingsFolderLock& operator=(SettingsFolderLock&&) = delete;
    SettingsFolderLock(const SettingsFolderLock&) = delete;
    ~SettingsFolderLock();

    // Whether the lock was found held by another process: its save had not ended within the take's patience.
    static bool heldElsewhere(const FileError& error);

private:
    explicit SettingsFolderLock(int folder) : folder_(folder) {}
    int folder_ = -1;
};

}  // namespace ostrel
