#pragma once
#include <filesystem>
#include <utility>

#include "Foundation/Files.hpp"

namespace ostrel {

// An exclusive flock on a file of ours, held until the object goes. The lock goes with the process too, so a
// crashed holder never blocks the next one. The file is never opened through a link, is created 0600 and must
// be a regular file; its descriptor is not inherited by programs this process starts.
class ProcessLock {
public:
    enum class Claim {
        ours,           // this process holds the lock
        heldElsewhere,  // another process holds it
        unavailable,    // the file could not be opened or locked, so nobody can tell; failure() says why
    };

    explicit ProcessLock(std::filesystem::path path) : path_(std::move(path)) {}
    ~ProcessLock();
    ProcessLock(const ProcessLock&) = delete;
    ProcessLock& operator=(const ProcessLock&) = delete;

    // Tries the lock without waiting. Call once.
    Claim claim();

    const std::filesystem::path& path() const { return path_; }

    // Why the claim came out unavailable, with its errno: ENOLCK where the file system keeps no locks, ELOOP for a
    // link, EISDIR for a folder, EINVAL for anything else that is not a regular file. Empty otherwise.
    const FileError& failure() const { return failure_; }

private:
    Claim unavailable(FileError failure);

    std::filesystem::path path_;
    int fd_ = -1;
    FileError failure_;
};

}  // namespace ostrel
