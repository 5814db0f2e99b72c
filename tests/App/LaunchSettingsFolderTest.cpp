// Which private settings folders a launch removes: only its own kind, of processes that are gone.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ScopedOverrides.hpp"
#include "Settings/LaunchSettingsFolder.hpp"
#include "TempDir.hpp"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

TEST(LaunchSettingsFolderTest, AFolderNamesItsOwnerByAPidWithoutLeadingZeros) {
    const struct {
        const char* name;
        std::optional<pid_t> owner;
    } cases[] = {
        {"ostrel-settings-4242-aB3xY9", 4242},
        {"ostrel-settings-4242", 4242},
        {"ostrel-settings-1", 1},
        {"ostrel-settings-2147483647", 2147483647},
        {"ostrel-settings-0", std::nullopt},
        {"ostrel-settings-04242", std::nullopt},
        {"ostrel-settings-+4242", std::nullopt},
        {"ostrel-settings--4242", std::nullopt},
        {"ostrel-settings-4242x", std::nullopt},
        {"ostrel-settings-2147483648", std::nullopt},
        {"ostrel-settings-", std::nullopt},
        {"ostrel-settings-4242-", std::nullopt},
        {"ostrel-settings-4242-aB3xY", std::nullopt},
        {"ostrel-settings-4242-aB3xY9z", std::nullopt},
        {"ostrel-settings-4242-aB3.Y9", std::nullopt},
        {"ostrel-settings-4242_aB3xY9", std::nullopt},
        {"ostrel-settings-04242-aB3xY9", std::nullopt},
        // The random names of earlier versions.
        {"ostrel-settings-aB3xYz", std::nullopt},
        {"other-settings-4242", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(launchFolderOwner(c.name), c.owner);
    }
}

TEST(LaunchSettingsFolderTest, OnlyOwnFoldersOfProcessesThatAreGoneAreRemoved) {
    test::TempDir base;
    test::TempDir elsewhere;
    test::writeAll(elsewhere / "kept", "x");
    // Above any pid the kernel hands out (pid_max is at most 2^22): no process has it.
    const auto gone = [](int n) { return "ostrel-settings-" + std::to_string(2147483000 + n); };
    struct Case {
        std::string name;
        std::function<void(const fs::path&)> make;
        bool removed;
    };
    const auto folder = [](const fs::path& path) {
        fs::create_directory(path);
        test::writeAll(path / "OstrelPosture.ini", "[General]\n");
    };
    std::vector<Case> cases = {
        {gone(1), folder, true},
        {gone(6) + "-aB3xY9", folder, true},
        {gone(7) + "-aB3xY", folder, false},
        // The test runner that started this process is alive.
        {"ostrel-settings-" + std::to_string(::getppid()), folder, false},
        {"ostrel-settings-" + std::to_string(::getpid()), folder, false},
        {"ostrel-settings-0" + std::to_string(2147483000 + 2).substr(1), folder, false},
        {"ostrel-settings-aB3xYz", folder, false},
        {gone(3), [&](const fs::path& path) { fs::create_directory_symlink(elsewhere.path(), path); }, false},
        {gone(4), [](const fs::path& path) { test::writeAll(path, "not a folder"); }, false},
    };
    // Another user's folder of that name (only root can make one here).
    if (::geteuid() == 0) {
        cases.push_back({gone(5), [&](const fs::path& path) {
                             folder(path);
                             ASSERT_EQ(::lchown(path.c_str(), 65534, 65534), 0);
                         },
                         false});
    }
    for (const Case& c : cases) c.make(base / c.name);
    sweepGoneLaunchFolders(base.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fs::exists(fs::symlink_status(base / c.name)), !c.removed);
    }
    EXPECT_TRUE(fs::exists(elsewhere / "kept"));
}

// Without a usable runtime folder the private settings folder goes to the shared temporary folder, where any local user can make a
// name first: one who took the name of the launch's pid does not keep the launch from a private folder of its own.
TEST(LaunchSettingsFolderTest, ANameTakenFirstInTheSharedTemporaryFolderLeavesTheLaunchItsOwnFolder) {
    test::TempDir shared;
    test::TempDir elsewhere;
    // The folder is made once in a process: a fresh one of its own, which shares this one's temporary folder.
    const test::RestoreOnExit style([old = GTEST_FLAG_GET(death_test_style)] { GTEST_FLAG_SET(death_test_style, old); });
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const test::ScopedEnv temporary("TMPDIR", shared.path().string());
    EXPECT_EXIT(
        {
            ::unsetenv("XDG_RUNTIME_DIR");
            const fs::path base = launchFoldersBase();
            // Taken first by someone else: a link of theirs under the name of this pid.
            const fs::path taken = base / ("ostrel-settings-" + std::to_string(::getpid()));
            fs::create_directory_symlink(elsewhere.path(), taken);
            const fs::path folder = launchSettingsFolder();
            struct stat st {};
            const bool own = ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
                             (st.st_mode & 07777) == 0700;
            const bool named =
                folder.parent_path() == base && launchFolderOwner(folder.filename().string()) == ::getpid();
            std::_Exit(own && named && fs::is_symlink(taken) && fs::is_empty(elsewhere.path()) ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace ostrel
