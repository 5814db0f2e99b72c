// The launch's look at the settings file before anything reads or writes it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "FaultyFileSystem.hpp"
#include "OddFiles.hpp"
#include "Settings/SettingsStore.hpp"
#include "TempDir.hpp"

namespace ostrel {
namespace {

namespace fs = std::filesystem;
using test::readAll;
using test::writeAll;

TEST(SettingsCheckTest, EachFileQtCannotParseIsSetAsideUnderANameOfItsOwn) {
    test::TempDir dir;
    const fs::path file = dir / "OstrelPosture.ini";
    // A stray line before the section is enough for Qt to give up on the whole file.
    const std::vector<std::pair<std::string, std::string>> bad = {
        {"\"\n[General]\nostrel.retention=forever\n", "OstrelPosture.ini.corrupt"},
        {"\"\"\"\n[General]\nostrel.unit=lb\nostrel.retention=y1\n", "OstrelPosture.ini.corrupt-2"},
    };
    for (const auto& [text, copyName] : bad) {
        SCOPED_TRACE(copyName);
        writeAll(file, text);
        testing::internal::CaptureStderr();
        const SettingsCheck check = checkSettingsFile(file);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(check.outcome, SettingsCheck::Outcome::setAside);
        EXPECT_EQ(check.copy, dir / copyName);
        EXPECT_FALSE(fs::exists(file));
        EXPECT_EQ(said, "OSTREL: set aside " + file.string() + " as " + copyName +
                            " (the settings cannot be parsed — starting from defaults)\n");
    }
    // The second bad file never replaced the first copy.
    for (const auto& [text, copyName] : bad) EXPECT_EQ(readAll(dir / copyName), text);
}

// A folder that takes no new names: every move out of the way fails as on a read-only mount.
class ReadOnlyFolder : public FileSystem {
public:
    FileResult renameNoReplace(const fs::path& from, const fs::path&) override { return refused(from); }
    FileResult link(const fs::path& from, const fs::path&) override { return refused(from); }

private:
    static FileResult refused(const fs::path& from) {
        return failure(FileError{EROFS, "cannot rename " + from.string() + ": " + std::strerror(EROFS)});
    }
};

TEST(SettingsCheckTest, AFileThatCanNeitherBeParsedNorSetAsideIsNamedInOneLineWithTheCause) {
    test::TempDir dir;
    const fs::path file = dir / "OstrelPosture.ini";
    const std::string text = "\"\n[General]\nostrel.retention=forever\n";
    writeAll(file, text);
    ReadOnlyFolder files;
    testing::internal::CaptureStderr();
    const SettingsCheck check = checkSettingsFile(file, files);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "OSTREL: settings file " + file.string() + " can neither be parsed nor set aside (cannot rename " +
                  file.string() + ": " + std::strerror(EROFS) +
                  ") — left as it is; starting from defaults, and changes last until the application quits\n");
    EXPECT_EQ(check.outcome, SettingsCheck::Outcome::unreadable);
    EXPECT_EQ(readAll(file), text);
}

TEST(SettingsCheckTest, FilesQtCanReadStayWhereTheyAreAndOthersAreNamedWithoutBeingOpened) {
    // Anything that opened the FIFO would wait for a writer for good.
    test::HangGuard guard(60);
    const std::string leftAlone =
        " — left as it is; starting from defaults, and changes last until the application quits\n";
    struct Case {
        const char* what;
        // Puts the thing in the file's place; false where this machine cannot.
        std::function<bool(const fs::path&)> arrange;
        SettingsCheck::Outcome outcome;
        // What the line says the file is; nothing for a file the launch reads.
        std::optional<std::string> is;
    };
    const std::vector<Case> cases = {
        {"no file yet", [](const fs::path&) { return true; }, SettingsCheck::Outcome::readable, std::nullopt},
        {"empty file",
         [](const fs::path& file) {
             writeAll(file, "");
             return true;
         },
         SettingsCheck::Outcome::readable, std::nullopt},
        {"without the retention key",
         [](const fs::path& file) {
             writeAll(file, "[General]\nostrel.unit=lb\n");
             return true;
         },
         SettingsCheck::Outcome::readable, std::nullopt},
        {"a link to nowhere, which a save creates",
         [](const fs::path& file) {
             fs::create_symlink("gone.ini", file);
             return true;
         },
         SettingsCheck::Outcome::readable, std::nullopt},
        {"a folder where the file should be", [](const fs::path& file) { return fs::create_directories(file); },
         SettingsCheck::Outcome::unreadable, "is a folder where a file should be"},
        {"a FIFO", [](const fs::path& file) { return ::mkfifo(file.c_str(), 0600) == 0; },
         SettingsCheck::Outcome::unreadable, "is not a regular file"},
        {"a link to a device",
         [](const fs::path& file) {
             if (!test::makeDeviceNode(file.parent_path() / "device")) return false;
             fs::create_symlink("device", file);
             return true;
         },
         SettingsCheck::Outcome::unreadable, "is not a regular file"},
        {"a loop of links",
         [](const fs::path& file) {
             fs::create_symlink(file.filename(), file);
             return true;
         },
         SettingsCheck::Outcome::unreadable, "cannot be looked up (" + std::string(std::strerror(ELOOP)) + ")"},
    };
    std::vector<std::string> cannotArrange;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const fs::path file = dir / "OstrelPosture.ini";
        if (!c.arrange(file)) {
            cannotArrange.push_back(c.what);
            continue;
        }
        const auto before = fs::symlink_status(file).type();
        testing::internal::CaptureStderr();
        const SettingsCheck check = checkSettingsFile(file);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  c.is ? "OSTREL: settings file " + file.string() + " " + *c.is + leftAlone : "");
        EXPECT_EQ(check.outcome, c.outcome);
        EXPECT_EQ(check.what, c.is.value_or(""));
        EXPECT_EQ(check.copy, std::nullopt);
        EXPECT_EQ(fs::symlink_status(file).type(), before);
        EXPECT_FALSE(fs::exists(dir / "OstrelPosture.ini.corrupt"));
    }
    if (!cannotArrange.empty())
        GTEST_SKIP() << "this machine refuses mknod, so no device node of the test's own stands in: "
                     << cannotArrange.front();
}

// Every entry under `root` with its kind, links not followed: what a check that changes nothing leaves as it found.
std::vector<std::pair<fs::path, fs::file_type>> treeOf(const fs::path& root) {
    std::vector<std::pair<fs::path, fs::file_type>> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        entries.emplace_back(entry.path(), entry.symlink_status().type());
    std::sort(entries.begin(), entries.end());
    return entries;
}

// With no settings to read, a launch is a first launch only where its settings can be stored; anywhere else the file
// is left as it is, with one line saying why. Faults that file modes cannot make for root come through the seam. The
// trial that finds out leaves the path as it found it either way.
TEST(SettingsCheckTest, NoSettingsToReadWhereNoneCanBeStoredLeaveTheFileAsItIs) {
    const std::string leftAlone =
        " — left as it is; starting from defaults, and changes last until the application quits\n";
    struct Case {
        const char* what;
        // Arranges the paths under `dir` and the seam's faults; the settings file is dir/config/OstrelPosture/...
        std::function<void(const fs::path& dir, const fs::path& file, test::FaultyFileSystem& files)> arrange;
        // What the line says of the file after its name; nothing for a first launch.
        std::function<std::optional<std::string>(const fs::path& dir, const fs::path& file)> is;
    };
    const auto cannotStore = [](std::string why) { return std::optional("cannot be stored: " + why); };
    const auto noNewFile = [&](const fs::path& folder, int code) {
        return cannotStore("folder " + folder.string() + " takes no new file (" + std::strerror(code) + ")");
    };
    const std::vector<Case> cases = {
        {"a settings folder that links into a missing folder",
         [](const fs::path& dir, const fs::path& file, test::FaultyFileSystem&) {
             fs::create_directories(dir / "config");
             fs::create_directory_symlink(dir / "unmounted" / "OstrelPosture", file.parent_path());
         },
         [&](const fs::path& dir, const fs::path& file) {
             return cannotStore(file.parent_path().string() + " links to " +
                                (dir / "unmounted" / "OstrelPosture").string() + ", which is missing");
         }},
        {"a config home that links into a missing folder",
         [](const fs::path& dir, const fs::path&, test::FaultyFileSystem&) {
             fs::create_directory_symlink("unmounted", dir / "config");
         },
         [&](const fs::path& dir, const fs::path&) {
             return cannotStore((dir / "config").string() + " links to " + (dir / "unmounted").string() +
                                ", which is missing");
         }},
        {"a settings folder that cannot be made",
         [](const fs::path& dir, const fs::path& file, test::FaultyFileSystem& files) {
             fs::create_directories(dir / "config");
             files.uncreatable[file.parent_path()] = EROFS;
         },
         [&](const fs::path&, const fs::path& file) {
             return cannotStore("folder " + file.parent_path().string() + " cannot be made (" + std::strerror(EROFS) +
                                ")");
         }},
        {"no file in a settings folder that takes no new file",
         [](const fs::path&, const fs::path& file, test::FaultyFileSystem& files) {
             fs::create_directories(file.parent_path());
             files.uncreatable[file] = EACCES;
         },
         [&](const fs::path&, const fs::path& file) { return noNewFile(file.parent_path(), EACCES); }},
        {"an empty file on a volume with no free inode",
         [](const fs::path&, const fs::path& file, test::FaultyFileSystem& files) {
             fs::create_directories(file.parent_path());
             writeAll(file, "");
             files.uncreatable[tmpSibling(file)] = ENOSPC;
         },
         [&](const fs::path&, const fs::path& file) { return noNewFile(file.parent_path(), ENOSPC); }},
        // The file the link points to can be made, but the save needs a second new file beside it.
        {"a link into a volume with one free inode",
         [](const fs::path& dir, const fs::path& file, test::FaultyFileSystem& files) {
             fs::create_directories(file.parent_path());
             fs::create_directories(dir / "volume");
             fs::create_symlink(dir / "volume" / "settings.ini", file);
             files.uncreatable[dir / "volume" / ".tmp-settings.ini"] = ENOSPC;
         },
         [&](const fs::path& dir, const fs::path&) { return noNewFile(dir / "volume", ENOSPC); }},
        // Qt's lock file goes beside the link, not where it points.
        {"a link out of a settings folder that takes no lock file",
         [](const fs::path& dir, const fs::path& file, test::FaultyFileSystem& files) {
             fs::create_directories(file.parent_path());
             fs::create_directories(dir / "volume");
             fs::create_symlink(dir / "volume" / "settings.ini", file);
             files.uncreatable[file.parent_path() / ".tmp-OstrelPosture.ini.lock"] = EROFS;
         },
         [&](const fs::path&, const fs::path& file) { return noNewFile(file.parent_path(), EROFS); }},
        {"a fresh machine: no config home yet", [](const fs::path&, const fs::path&, test::FaultyFileSystem&) {},
         [](const fs::path&, const fs::path&) { return std::optional<std::string>(); }},
        {"an empty file where the save can go",
         [](const fs::path&, const fs::path& file, test::FaultyFileSystem&) {
             fs::create_directories(file.parent_path());
             writeAll(file, "");
         },
         [](const fs::path&, const fs::path&) { return std::optional<std::string>(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const fs::path file = dir / "config" / "OstrelPosture" / "OstrelPosture.ini";
        test::FaultyFileSystem files;
        c.arrange(dir.path(), file, files);
        const auto before = treeOf(dir.path());
        const std::optional<std::string> is = c.is(dir.path(), file);
        testing::internal::CaptureStderr();
        const SettingsCheck check = checkSettingsFile(file, files);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  is ? "OSTREL: settings file " + file.string() + " " + *is + leftAlone : "");
        EXPECT_EQ(check.outcome, is ? SettingsCheck::Outcome::unreadable : SettingsCheck::Outcome::readable);
        EXPECT_EQ(check.what, is.value_or(""));
        EXPECT_EQ(check.resumesOnce, is ? "the settings can be stored" : "");
        EXPECT_EQ(treeOf(dir.path()), before) << "nothing in the path changed";
    }
}

// Where the launch looks for its settings is where Qt would keep them.
TEST(SettingsCheckTest, TheApplicationsSettingsLieWhereQtKeepsThemForTheUser) {
    const QSettings qt(QSettings::IniFormat, QSettings::UserScope, "OstrelPosture", "OstrelPosture");
    EXPECT_EQ(applicationSettingsPath(), fs::path(qt.fileName().toStdString()));
}

// Qt tries a failed save again at every later sync; the trial write that finds the cause runs once, for one line
// that names the settings file and the error, not the sibling the trial wrote through.
TEST(SettingsCheckTest, ASaveThatKeepsFailingIsNamedOnceWithItsError) {
    test::TempDir dir;
    // A folder that is a link to nowhere: the file reads as missing, and neither Qt nor anyone else can write there.
    fs::create_directory_symlink(dir / "gone", dir / "settings");
    const fs::path file = dir / "settings" / "OstrelPosture.ini";
    const auto settings = openSettingsFile(QString::fromStdString(file.string()));
    test::FaultyFileSystem files;
    testing::internal::CaptureStderr();
    for (const char* unit : {"kg", "lb", "kg"})
        SettingsText::store(*settings, SettingsKey::unit, QString::fromLatin1(unit), files);
    SettingsText::remove(*settings, SettingsKey::unit, files);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "OSTREL: settings file " + file.string() +
                                                          " cannot be written (" + std::strerror(ENOENT) +
                                                          ") — changes last until the application quits\n");
    EXPECT_EQ(files.created, std::vector<fs::path>{dir / "settings" / ".tmp-OstrelPosture.ini"});
}

}  // namespace
}  // namespace ostrel
