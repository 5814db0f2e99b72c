#pragma once
#include <filesystem>
#include <memory>

#include "App/LaunchMode.hpp"
#include "Foundation/ProcessLock.hpp"

namespace ostrel {

// The lock that keeps one engine per data folder, whatever runtime folder each copy found: a second engine there
// would write the same day files, snapshot and inbox, and its day would be refused as older on quitting.
std::filesystem::path dataFolderLockPath(const std::filesystem::path& support);

// What came of taking the data folder's lock.
struct DataFolderHold {
    // Held for the engine's whole life; none when another copy holds it or it cannot be made.
    std::unique_ptr<ProcessLock> lock;
    // This copy must not start: another copy holds the lock, or the launch requires it and it cannot be made.
    bool refused = false;
};

// Takes the data folder's lock for an engine's whole life, making the folder (0700) when it is missing. When another
// copy holds it, or it cannot be made (a file system that keeps no locks, something else in the lock file's place),
// writes one "OSTREL:" line. A lock held elsewhere keeps every copy from starting; one that cannot be made keeps
// only a launch that requires it from starting.
DataFolderHold holdDataFolder(const std::filesystem::path& support, DataFolderLockNeed need);

}  // namespace ostrel
