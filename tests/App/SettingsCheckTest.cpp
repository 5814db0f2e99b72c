// The launch's look at the settings file before anything reads or writes it.
#include <gtest/gtest.h>
#include <sys/stat.h>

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
