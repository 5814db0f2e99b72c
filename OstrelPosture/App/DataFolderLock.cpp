#include "App/DataFolderLock.hpp"

#include <fmt/format.h>

#include "Foundation/Diagnose.hpp"
#include "Foundation/Files.hpp"

namespace ostrel {

std::filesystem::path dataFolderLockPath(const std::filesystem::path& support) {
    return support / "engine.lock";
}

DataFolderHold holdDataFolder(const std::filesystem::path& support) {
    auto lock = std::make_unique<ProcessLock>(dataFolderLockPath(support));
    const FileResult folder = FileSystem::real().createDirectories(support);
    switch (folder ? lock->claim() : ProcessLock::Claim::unavailable) {
        case ProcessLock::Claim::ours:
            return {.lock = std::move(lock), .heldElsewhere = false};
        case ProcessLock::Claim::heldElsewhere:
            diagnose("OSTREL", fmt::format("another copy runs on the data folder {} (it holds {}) — not starting",
                                           support.string(), lock->path().string()));
            return {.lock = nullptr, .heldElsewhere = true};
        case ProcessLock::Claim::unavailable:
            break;
    }
    // The single-instance lock still keeps a second copy of the same user's session out.
    diagnose("OSTREL", fmt::format("cannot lock the data folder {} ({}) — starting without the lock",
                                   support.string(), folder ? lock->failure().message : folder.error().message));
    return {};
}

}  // namespace ostrel
