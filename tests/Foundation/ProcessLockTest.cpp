/*
 * Checks `ProcessLock`: `claim` returns `ours`, `heldElsewhere` or `unavailable`, and `failure`
 * reports a `FileError` code and message whenever the claim is unavailable. The lock is given up
 * when its holder is destroyed. A lock file replaced by a folder, FIFO, symlink or missing parent
 * folder cannot be claimed.
 */
#include "Foundation/ProcessLock.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>

#include "TempDir.hpp"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

TEST(ProcessLockTest, OneHolderAtATimeAndTheLockGoesWithItsHolder) {
    test::TempDir dir;
    const fs::path file = dir / "app.lock";
    {
        ProcessLock first(file);
        // A second lock object on the same path in the same process is refused, so the lock
        // excludes holders even within one process.
        ProcessLock second(file);
        ASSERT_EQ(first.claim(), ProcessLock::Claim::ours);
        EXPECT_EQ(second.claim(), ProcessLock::Claim::heldElsewhere);
        // Being held elsewhere is not a failure, so `failure` stays an empty `FileError`.
        EXPECT_EQ(second.failure(), FileError{});
        // The lock file is created with owner-only 0600 permissions.
        EXPECT_EQ(test::modeOf(file), 0600u);
    }
    // Both earlier holders were destroyed at the end of the block, so a new claim succeeds.
    ProcessLock later(file);
    EXPECT_EQ(later.claim(), ProcessLock::Claim::ours);
}

// Whatever stands in the lock file's place, the claim says why it cannot be taken, with the system's own text.
TEST(ProcessLockTest, SomethingElseInPlaceOfTheFileMakesTheLockUnavailableAndNamesWhy) {
    test::TempDir dir;
    const fs::path target = dir / "someone-else";
    test::writeAll(target, "theirs");
    const struct {
        const char* what;
        std::function<void(const fs::path&)> place;
        int error;
        const char* cause;  // none: the system's text for the error
    } cases[] = {
        {"a folder", [](const fs::path& p) { fs::create_directory(p); }, EISDIR, nullptr},
        {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, EINVAL, "not a regular file"},
        {"a link to a regular file", [&](const fs::path& p) { fs::create_symlink(target, p); }, ELOOP, nullptr},
        {"a missing folder", [](const fs::path&) {}, ENOENT, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own subfolder, named after the case.
        const fs::path file = dir / c.what / "app.lock";
        // The missing-folder case is the only one that never creates the parent folder, which
        // yields ENOENT.
        if (c.error != ENOENT) fs::create_directory(file.parent_path());
        c.place(file);
        ProcessLock lock(file);
        EXPECT_EQ(lock.claim(), ProcessLock::Claim::unavailable);
        EXPECT_EQ(lock.failure().code, c.error);
        // A null `cause` means the expected text is the system's own `strerror` message.
        const std::string cause = c.cause ? c.cause : std::strerror(c.error);
        EXPECT_NE(lock.failure().message.find(file.string() + ": " + cause), std::string::npos)
            << lock.failure().message;
    }
    // The symlink's target keeps its content, so claiming through the link wrote nothing to it.
    EXPECT_EQ(test::readAll(target), "theirs");
}

}  // namespace
}  // namespace ostrel
