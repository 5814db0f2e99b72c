#pragma once
#include <filesystem>
#include <memory>

#include "App/ProcessLock.hpp"

namespace ostrel {

// The lock that keeps one engine per data folder, whatever runtime folder each copy found: a second engine there
// would write the same day files, snapshot and inbox, and its day would be refused as older on quitting.
std::filesystem::path dataFolderLockPath(const std::filesystem::path& support);

// Takes the data folder's lock for an engine's whole life, making the folder (0700) when it is missing. When the
// lock is held by another process or cannot be taken, writes one "OSTREL:" line and returns nothing.
std::unique_ptr<ProcessLock> holdDataFolder(const std::filesystem::path& support);

}  // namespace ostrel
