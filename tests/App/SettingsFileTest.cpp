// The settings a process holds of one file, and how they are saved.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "FaultyFileSystem.hpp"
#include "Settings/SettingsStore.hpp"
#include "TempDir.hpp"

namespace ostrel {
namespace {

namespace fs = std::filesystem;
using test::readAll;
using test::writeAll;

TEST(SettingsFileTest, EveryOpeningOfAFileSharesWhatIsHeld) {
    test::TempDir dir;
    const fs::path file = dir / "settings.ini";
    const auto first = openSettingsFile(file);
    const auto second = openSettingsFile(file);
    first->store(SettingsKey::unit, QStringLiteral("lb"));
    EXPECT_EQ(second->value(SettingsKey::unit).toString(), "lb");
    second->remove(SettingsKey::unit);
    EXPECT_FALSE(first->contains(SettingsKey::unit));
    EXPECT_EQ(readAll(file), "[General]\n");
}

// What another program wrote meanwhile is kept, and what could not be saved yet lies over it.
TEST(SettingsFileTest, AFileChangedOnDiskIsReadAgainUnderTheChangesNotSavedYet) {
    test::TempDir dir;
    const fs::path file = dir / "settings.ini";
    writeAll(file, "[General]\nostrel.unit=kg\n");
    test::FaultyFileSystem files;
    const auto settings = openSettingsFile(file, files);
    files.unreplaceable[file] = ENOSPC;
    testing::internal::CaptureStderr();
    settings->store(SettingsKey::unit, QStringLiteral("lb"));
    (void)testing::internal::GetCapturedStderr();

    writeAll(file, "[General]\nostrel.retention=forever\nostrel.unit=kg\n");
    EXPECT_EQ(openSettingsFile(file, files)->value(SettingsKey::retention).toString(), "forever");
    EXPECT_EQ(settings->value(SettingsKey::unit).toString(), "lb");

    files.unreplaceable.clear();
    settings->store(SettingsKey::nudgeStyle, QStringLiteral("gentle"));
    EXPECT_EQ(readAll(file), "[General]\nostrel.nudgeStyle=gentle\nostrel.retention=forever\nostrel.unit=lb\n");
}

// A save goes where a read through the same path comes from, however the links in it resolve: "../" after a folder
// that is a link is taken from the folder's real place, as the kernel takes it, not by name.
TEST(SettingsFileTest, SavesLandWhereTheKernelResolvesTheLinks) {
    test::TempDir dir;
    fs::create_directories(dir / "real" / "deep" / "settings");
    fs::create_directories(dir / "config");
    fs::create_directory_symlink(dir / "real" / "deep" / "settings", dir / "config" / "OstrelPosture");
    const fs::path file = dir / "config" / "OstrelPosture" / "OstrelPosture.ini";
    fs::create_symlink("../shared.ini", file);
    writeAll(dir / "real" / "deep" / "shared.ini", "[General]\nostrel.unit=kg\n");

    openSettingsFile(file)->store(SettingsKey::unit, QStringLiteral("lb"));

    EXPECT_EQ(readAll(dir / "real" / "deep" / "shared.ini"), "[General]\nostrel.unit=lb\n");
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_FALSE(fs::exists(dir / "config" / "shared.ini")) << "nothing where the name alone leads";
    const auto read = readSettingsFile(file);
    ASSERT_TRUE(read);
    EXPECT_EQ(read.value().value(SettingsKey::unit).toString(), "lb");
}

}  // namespace
}  // namespace ostrel
