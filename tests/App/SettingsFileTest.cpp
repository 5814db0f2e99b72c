// The settings a process holds of one file, and how they are saved.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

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
    EXPECT_EQ(read.value().values.value(SettingsKey::unit).toString(), "lb");
}

// A mode the user gave the file (a backup tool that reads it, a group setting) stays through every store.
TEST(SettingsFileTest, AStoreKeepsTheModeOfTheFileItReplaces) {
    test::TempDir dir;
    const fs::path file = dir / "settings.ini";
    writeAll(file, "[General]\nostrel.unit=kg\n");
    fs::permissions(file,
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    openSettingsFile(file)->store(SettingsKey::unit, QStringLiteral("lb"));
    EXPECT_EQ(readAll(file), "[General]\nostrel.unit=lb\n");
    EXPECT_EQ(test::modeOf(file), 0644u);
}

// Qt reads the values of a file with a line it skips (a "#" comment, a line without "="); saves write only what Qt
// read, so the first save over such a version keeps a copy of it as it was, once.
TEST(SettingsFileTest, TheFirstSaveOverLinesQtSkipsKeepsACopyOfTheFileAsItWas) {
    test::TempDir dir;
    const fs::path file = dir / "settings.ini";
    const std::string users = "# keep my days\n[General]\nostrel.retention=forever\nostrel.unit=lb\nnot a setting\n";
    writeAll(file, users);
    const auto settings = openSettingsFile(file);
    EXPECT_EQ(settings->value(SettingsKey::retention).toString(), "forever");
    EXPECT_EQ(settings->value(SettingsKey::unit).toString(), "lb");
    EXPECT_TRUE(settings->skipsLines());

    testing::internal::CaptureStderr();
    settings->store(SettingsKey::nudgeStyle, QStringLiteral("gentle"));
    settings->store(SettingsKey::nudgeStyle, QStringLiteral("standard"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "OSTREL: kept a copy of " + file.string() +
                  " as settings.ini.kept (Qt skips lines of it, which a save drops)\n");
    EXPECT_EQ(readAll(dir / "settings.ini.kept"), users);
    EXPECT_EQ(readAll(file), "[General]\nostrel.nudgeStyle=standard\nostrel.retention=forever\nostrel.unit=lb\n");
    EXPECT_FALSE(settings->skipsLines());
    EXPECT_FALSE(fs::exists(dir / "settings.ini.kept-2")) << "one copy of one version";
}

// The user edits the file while the process holds it, then the process stores a key of its own: the edit is read as
// Qt reads it, and the file is never replaced with what was held before the edit.
TEST(SettingsFileTest, AnEditMadeWhileTheFileIsHeldIsReadAgainAndNeverSavedOver) {
    const std::string before = "[General]\nostrel.unit=kg\n";
    struct Case {
        const char* what;
        std::string edit;
        bool editUnreadable;
        // The file after the store; its line; and the copy beside it with its contents.
        std::function<std::string(const fs::path& file)> line;
        std::string after;
        std::string copyName;
    };
    const std::vector<Case> cases = {
        {"a comment and a keep period", "# keep my days\n[General]\nostrel.retention=forever\nostrel.unit=kg\n", false,
         [](const fs::path& file) {
             return "OSTREL: kept a copy of " + file.string() +
                    " as settings.ini.kept (Qt skips lines of it, which a save drops)\n";
         },
         "[General]\nostrel.nudgeStyle=gentle\nostrel.retention=forever\nostrel.unit=kg\n", "settings.ini.kept"},
        // Nothing can be read from it: set aside as a launch would, and the store saved without it.
        {"a file Qt reads nothing from", "\"\n[General]\nostrel.retention=forever\n", false,
         [](const fs::path& file) {
             return "OSTREL: set aside " + file.string() + " as settings.ini.corrupt (the settings cannot be parsed)\n";
         },
         "[General]\nostrel.nudgeStyle=gentle\n", "settings.ini.corrupt"},
        {"a file that cannot be read", "[General]\nostrel.retention=forever\n", true,
         [](const fs::path& file) {
             return "OSTREL: settings file " + file.string() + " changed and cannot be read (" + std::strerror(EIO) +
                    "), so it is not saved over — changes last until the application quits\n";
         },
         "[General]\nostrel.retention=forever\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const fs::path file = dir / "settings.ini";
        writeAll(file, before);
        test::FaultyFileSystem files;
        const auto settings = openSettingsFile(file, files);
        writeAll(file, c.edit);
        if (c.editUnreadable) files.unreadable.insert(file);

        testing::internal::CaptureStderr();
        settings->store(SettingsKey::nudgeStyle, QStringLiteral("gentle"));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line(file));
        EXPECT_EQ(readAll(file), c.after);
        if (!c.copyName.empty()) {
            EXPECT_EQ(readAll(dir / c.copyName), c.edit);
        }
        EXPECT_EQ(settings->value(SettingsKey::nudgeStyle).toString(), "gentle") << "the change is held";
    }
}

// Where no copy can be kept, the lines Qt skips would be lost: the file is not saved over until one can be.
TEST(SettingsFileTest, AFileWithLinesQtSkipsIsNotSavedOverWhileNoCopyOfItCanBeKept) {
    test::TempDir dir;
    const fs::path file = dir / "settings.ini";
    const std::string users = "[General]\nostrel.unit=lb\n# keep my days\n";
    writeAll(file, users);
    test::FaultyFileSystem files;
    files.uncreatable[dir / "settings.ini.kept"] = ENOSPC;
    const auto settings = openSettingsFile(file, files);
    testing::internal::CaptureStderr();
    settings->store(SettingsKey::nudgeStyle, QStringLiteral("gentle"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "OSTREL: settings file " + file.string() + " has lines Qt skips and no copy of it can be kept (cannot "
                  "create " + (dir / "settings.ini.kept").string() + ": " + std::strerror(ENOSPC) +
                  "), so it is not saved over — changes last until the application quits\n");
    EXPECT_EQ(readAll(file), users);

    files.uncreatable.clear();
    testing::internal::CaptureStderr();
    settings->store(SettingsKey::unit, QStringLiteral("kg"));
    (void)testing::internal::GetCapturedStderr();
    EXPECT_EQ(readAll(dir / "settings.ini.kept"), users);
    EXPECT_EQ(readAll(file), "[General]\nostrel.nudgeStyle=gentle\nostrel.unit=kg\n");
}

}  // namespace
}  // namespace ostrel
