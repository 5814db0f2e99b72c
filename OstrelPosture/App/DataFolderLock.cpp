#include "App/DataFolderLock.hpp"

#include <fmt/format.h>

#include "Foundation/Diagnose.hpp"
#include "Foundation/Files.hpp"

namespace ostrel {

std::filesystem::path dataFolderLockPath(const std::filesystem::path& support) {
    return support / "engine.lock";
}

std::unique_ptr<ProcessLock> holdDataFolder(const std::filesystem::path& support) {
    auto lock = std::make_unique<ProcessLock>(dataFolderLockPath(support));
    const auto claimed =
        FileSystem::real().createDirectories(support) ? lock->claim() : ProcessLock::Claim::unavailable;
    switch (claimed) {
        case ProcessLock::Claim::ours:
            return lock;
        case ProcessLock::Claim::heldElsewhere:
            diagnose("OSTREL", fmt::format("another copy runs on the data folder {} (it holds {}) — not starting",
                                           support.string(), lock->path().string()));
            return nullptr;
        case ProcessLock::Claim::unavailable:
            break;
    }
    diagnose("OSTREL", fmt::format("cannot lock the data folder {} ({}) — not starting", support.string(),
                                   lock->path().string()));
    return nullptr;
}

}  // namespace ostrel
