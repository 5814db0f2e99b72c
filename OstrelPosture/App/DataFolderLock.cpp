#include "App/DataFolderLock.hpp"

#include <fmt/format.h>

#include "Foundation/Diagnose.hpp"
#include "Foundation/Files.hpp"

namespace ostrel {

std::filesystem::path dataFolderLockPath(const std::filesystem::path& support) {
    return support / "engine.lock";
}

DataFolderHold holdDataFolder(const std::filesystem::path& support, DataFolderLockNeed need) {
    auto lock = std::make_unique<ProcessLock>(dataFolderLockPath(support));
    const FileResult folder = FileSystem::real().createDirectories(support);
    switch (folder ? lock->claim() : ProcessLock::Claim::unavailable) {
        case ProcessLock::Claim::ours:
            return {.lock = std::move(lock), .refused = false};
        case ProcessLock::Claim::heldElsewhere:
            diagnose("OSTREL", fmt::format("another copy runs on the data folder {} (it holds {}) — not starting",
                                           support.string(), lock->path().string()));
            return {.lock = nullptr, .refused = true};
        case ProcessLock::Claim::unavailable:
            break;
    }
    // Nobody can tell whether another copy runs on the folder. An engine starts all the same: the single-instance
    // lock still keeps a second copy of the same user's session out. The end-to-end run would empty the folder under
    // such a copy, so it does not.
    const bool starts = need != DataFolderLockNeed::required;
    diagnose("OSTREL",
             fmt::format("cannot lock the data folder {} ({}) — {}", support.string(),
                         folder ? lock->failure().message : folder.error().message,
                         starts ? "starting without the lock" : "not starting, since the end-to-end mode empties it"));
    return {.lock = nullptr, .refused = !starts};
}

}  // namespace ostrel
