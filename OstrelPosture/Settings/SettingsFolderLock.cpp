/*
 * Takes an exclusive flock on a settings folder's descriptor. It retries every 5 ms until the lock
 * is free or the caller's patience runs out. The lock lasts as long as the returned object, whose
 * destructor closes the descriptor.
 */
#include "Settings/SettingsFolderLock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include <fmt/format.h>

#include "Foundation/QuitRequest.hpp"

namespace ostrel {

namespace fs = std::filesystem;

Result<SettingsFolderLock, FileError> SettingsFolderLock::take(const fs::path& folder,
                                                               std::chrono::milliseconds patience, OnQuit onQuit) {
    SettingsFolderLock lock(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (lock.folder_ < 0) return SettingsFolderLock(-1);
    constexpr std::chrono::milliseconds pause{5};
    for (std::chrono::milliseconds waited{0};;) {
        // Non-blocking, so the wait is bounded by `waited`, which counts only the pauses slept: a
        // patience of 2 s allows about 400 retries.
        if (::flock(lock.folder_, LOCK_EX | LOCK_NB) == 0) return lock;
        if (errno == EINTR) continue;
        // Other failures, such as a file system that takes no lock, give an empty lock, so the
        // save goes on unlocked.
        if (errno != EWOULDBLOCK) return SettingsFolderLock(-1);
        if (waited >= patience || (onQuit == OnQuit::giveUp && quitRequested()))
            return failure(FileError{EWOULDBLOCK, fmt::format("another process holds the lock of {}", folder.string())});
        std::this_thread::sleep_for(pause);
        waited += pause;
    }
}

bool SettingsFolderLock::heldElsewhere(const FileError& error) {
    return error.code == EWOULDBLOCK;
}

SettingsFolderLock::SettingsFolderLock(SettingsFolderLock&& other) noexcept : folder_(other.folder_) {
    other.folder_ = -1;
}

SettingsFolderLock::~SettingsFolderLock() {
    // Closing the descriptor releases the lock.
    if (folder_ >= 0) ::close(folder_);
}

}  // namespace ostrel
