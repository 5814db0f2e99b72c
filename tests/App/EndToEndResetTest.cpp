/*
 * Checks the end-to-end reset of the support folder. supportEntries lists the exact names the
 * application owns. removeSupportEntries deletes only those names, removes a symbolic link itself
 * without touching its target, leaves unknown files and the folder itself in place, and treats a
 * missing folder as no error.
 */
#include "App/EndToEndReset.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "TempDir.hpp"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

TEST(EndToEndResetTest, KnownEntriesAreTheApplicationsFilesAndFolders) {
    // The comparison is exact, so the names must stay in this sorted order with nothing extra.
    std::vector<std::string> expected = {"auto-baseline-pool.json",
                                         "calibration.json",
                                         "days",
                                         "device-id",
                                         "diagnostics",
                                         "events",
                                         "mcp",
                                         "model-cache"};
    EXPECT_EQ(EndToEndReset::supportEntries(), expected);
}

TEST(EndToEndResetTest, OnlyKnownEntriesGoAndLinksAreNotFollowed) {
    test::TempDir dir;
    const fs::path support = dir / "support";
    fs::create_directories(support / "days");
    test::writeAll(support / "days" / "2020-01-01.json", "{}");
    test::writeAll(support / "device-id", "ID");
    // The temporary-file name is not in the known list, so it must survive even though it
    // resembles one of the application's files.
    test::writeAll(support / ".tmp-calibration.json", "the user's own");
    test::writeAll(support / "notes.txt", "mine");
    fs::create_directories(support / "run");
    // A link in place of a known folder points at the user's own files.
    fs::create_directories(dir / "elsewhere");
    test::writeAll(dir / "elsewhere" / "precious.txt", "keep");
    fs::create_directory_symlink(dir / "elsewhere", support / "events");

    removeSupportEntries(support);

    EXPECT_TRUE(fs::is_directory(support));
    EXPECT_FALSE(fs::exists(support / "days"));
    EXPECT_FALSE(fs::exists(support / "device-id"));
    EXPECT_EQ(test::readAll(support / ".tmp-calibration.json"), "the user's own");
    // symlink_status looks at the link itself, so this checks that the link is gone, not just that
    // its target is unreachable.
    EXPECT_FALSE(fs::exists(fs::symlink_status(support / "events")));
    EXPECT_EQ(test::readAll(support / "notes.txt"), "mine");
    EXPECT_TRUE(fs::is_directory(support / "run"));
    // The file behind the link is still there, which shows the removal did not follow the link
    // into the user's folder.
    EXPECT_EQ(test::readAll(dir / "elsewhere" / "precious.txt"), "keep");
}

TEST(EndToEndResetTest, MissingFolderIsNoError) {
    test::TempDir dir;
    // Besides raising no error, the call must not create the missing folder.
    removeSupportEntries(dir / "absent");
    EXPECT_FALSE(fs::exists(dir / "absent"));
}

}  // namespace
}  // namespace ostrel
