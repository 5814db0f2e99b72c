// Which stand-in folders a launch removes: only its own kind, of processes that are gone.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Settings/SettingsStandIn.hpp"
#include "TempDir.hpp"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

TEST(SettingsStandInTest, AFolderNamesItsOwnerByAPidWithoutLeadingZeros) {
    const struct {
        const char* name;
        std::optional<pid_t> owner;
    } cases[] = {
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
        // The random names of earlier versions.
        {"ostrel-settings-aB3xYz", std::nullopt},
        {"other-settings-4242", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(standInOwner(c.name), c.owner);
    }
}

TEST(SettingsStandInTest, OnlyOwnFoldersOfProcessesThatAreGoneAreRemoved) {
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
    sweepGoneStandIns(base.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fs::exists(fs::symlink_status(base / c.name)), !c.removed);
    }
    EXPECT_TRUE(fs::exists(elsewhere / "kept"));
}

}  // namespace
}  // namespace ostrel
