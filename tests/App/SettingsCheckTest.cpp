// The launch's look at the settings file before anything reads or writes it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "FaultyFileSystem.hpp"
#include "OddFiles.hpp"
#include "RewriteInPlace.hpp"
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

// The settings are what Qt reads: a file it flags but reads values from is the user's settings, untouched by the check;
// only one it reads nothing from, and that is not empty, goes aside.
TEST(SettingsCheckTest, AFileQtFlagsIsReadAsQtReadsItAndOnlyOneItReadsNothingFromGoesAside) {
    struct Case {
        const char* what;
        std::string text;
        SettingsCheck::Outcome outcome;
    };
    const std::vector<Case> cases = {
        {"a comment line of most INI files",
         "# mine\n[General]\nostrel.onboardingCompleted=true\nostrel.retention=forever\nostrel.unit=lb\n",
         SettingsCheck::Outcome::readable},
        {"a line without \"=\"", "[General]\nostrel.unit=lb\nostrel.retention forever\n",
         SettingsCheck::Outcome::readable},
        {"comments alone", "# mine\n# yours\n", SettingsCheck::Outcome::setAside},
        {"a keep period line without \"=\" alone", "[General]\nostrel.retention forever\n",
         SettingsCheck::Outcome::setAside},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const fs::path file = dir / "OstrelPosture.ini";
        writeAll(file, c.text);
        testing::internal::CaptureStderr();
        const SettingsCheck check = checkSettingsFile(file);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(check.outcome, c.outcome);
        if (c.outcome == SettingsCheck::Outcome::readable) {
            EXPECT_EQ(said, "");
            EXPECT_EQ(readAll(file), c.text) << "the check saved nothing over it";
            EXPECT_EQ(openSettingsFile(file)->value(SettingsKey::unit).toString(), "lb");
        } else {
            EXPECT_EQ(readAll(dir / "OstrelPosture.ini.corrupt"), c.text);
        }
    }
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
        {"without the retention key",
         [](const fs::path& file) {
             writeAll(file, "[General]\nostrel.unit=lb\n");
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

// With no settings to read, the launch stores its settings at once, and only a save that succeeded makes it a first
// launch; anywhere else the file is left as it is, with one line giving the writer's reason, and the save leaves the
// path as it found it. Faults that file modes cannot make for root come through the seam.
TEST(SettingsCheckTest, NoSettingsToReadAreStoredAtOnceAndOnlyASavedFirstLaunchIsOne) {
    // Where no file stood, there was nothing to leave as it is.
    const auto leftAlone = [](bool fileThere) {
        return std::string(" — ") + (fileThere ? "left as it is; " : "") +
               "starting from defaults, and changes last until the application quits\n";
    };
    struct Case {
        const char* what;
        // Arranges the paths under `dir` and the seam's faults; the settings file is dir/config/OstrelPosture/...
        std::function<void(const fs::path& dir, const fs::path& file, test::FaultyFileSystem& files)> arrange;
        // Why the save failed, as the line gives it after "cannot be stored"; nothing for a first launch.
        std::function<std::optional<std::string>(const fs::path& dir, const fs::path& file)> why;
        // For a first launch: where the saved settings landed.
        std::function<fs::path(const fs::path& dir, const fs::path& file)> landed = {};
    };
    const auto asNamed = [](const fs::path&, const fs::path& file) { return file; };
    // A failed write of a file elsewhere (where a link leads) names it; the line has named the settings file itself, so a
    // failed write of that file gives the system's reason alone.
    const auto writeFailed = [](const fs::path& at, int code) {
        return std::optional("cannot write " + at.string() + ": " + std::strerror(code));
    };
    const auto noRoom = [](const fs::path&, const fs::path&) { return std::optional<std::string>(std::strerror(ENOSPC)); };
    const std::vector<Case> cases = {
        {"a settings folder that links into a missing folder",
         [](const fs::path& dir, const fs::path& file, test::FaultyFileSystem&) {
             fs::create_directories(dir / "config");
             fs::create_directory_symlink(dir / "unmounted" / "OstrelPosture", file.parent_path());
         },
         [](const fs::path& dir, const fs::path& file) {
             return std::optional(file.parent_path().string() + " links to " +
                                  (dir / "unmounted" / "OstrelPosture").string() + ", which is missing");
         }},
        {"a config home that links into a missing folder",
         [](const fs::path& dir, const fs::path&, test::FaultyFileSystem&) {
             fs::create_directory_symlink("unmounted", dir / "config");
         },
         [](const fs::path& dir, const fs::path&) {
             return std::optional((dir / "config").string() + " links to " + (dir / "unmounted").string() +
                                  ", which is missing");
         }},
        // Only the last name is missing: the link between is there.
        {"a config home that links to a link into a missing folder",
         [](const fs::path& dir, const fs::path&, test::FaultyFileSystem&) {
             fs::create_directory_symlink(dir / "hop", dir / "config");
             fs::create_directory_symlink(dir / "unmounted", dir / "hop");
         },
         [](const fs::path& dir, const fs::path&) {
             return std::optional((dir / "config").string() + " links to " + (dir / "hop").string() +
                                  ", which links to " + (dir / "unmounted").string() + ", which is missing");
         }},
        {"a settings folder that cannot be made",
         [](const fs::path& dir, const fs::path& file, test::FaultyFileSystem& files) {
             fs::create_directories(dir / "config");
             files.uncreatable[file.parent_path()] = EROFS;
         },
         [](const fs::path&, const fs::path& file) {
             return std::optional("cannot create folder " + file.parent_path().string() + ": " + std::strerror(EROFS));
         }},
        // The folders the save made for a fresh machine go again with the save.
        {"a fresh machine whose disk is full",
         [](const fs::path&, const fs::path& file, test::FaultyFileSystem& files) {
             files.unreplaceable[file] = ENOSPC;
         },
         noRoom},
        {"an empty file on a full disk",
         [](const fs::path&, const fs::path& file, test::FaultyFileSystem& files) {
             fs::create_directories(file.parent_path());
             writeAll(file, "");
             files.unreplaceable[file] = ENOSPC;
         },
         noRoom},
        // The file can be made but never replaced: no later save could follow, and the file made goes again.
        {"a fresh machine whose volume takes one small file",
         [](const fs::path&, const fs::path& file, test::FaultyFileSystem& files) {
             files.unreplaceableOnceMade[file] = ENOSPC;
         },
         noRoom},
        // The empty file holds no room, so the first save's new file can replace it; the save that should follow
        // cannot, and the empty file stays as it stood.
        {"an empty file on a volume that takes one small file",
         [](const fs::path&, const fs::path& file, test::FaultyFileSystem& files) {
             fs::create_directories(file.parent_path());
             writeAll(file, "");
             files.unreplaceableOnceMade[file] = ENOSPC;
         },
         noRoom},
        {"a link to nowhere on a volume that takes one small file",
         [](const fs::path& dir, const fs::path& file, test::FaultyFileSystem& files) {
             fs::create_directories(file.parent_path());
             fs::create_directories(dir / "volume");
             fs::create_symlink(dir / "volume" / "settings.ini", file);
             files.unreplaceableOnceMade[dir / "volume" / "settings.ini"] = ENOSPC;
         },
         [&](const fs::path& dir, const fs::path&) { return writeFailed(dir / "volume" / "settings.ini", ENOSPC); }},
        {"a link into a folder that is missing",
         [](const fs::path& dir, const fs::path& file, test::FaultyFileSystem&) {
             fs::create_directories(file.parent_path());
             fs::create_symlink(dir / "volume" / "settings.ini", file);
         },
         [&](const fs::path& dir, const fs::path&) { return writeFailed(dir / "volume" / "settings.ini", ENOENT); }},
        {"a fresh machine: no config home yet", [](const fs::path&, const fs::path&, test::FaultyFileSystem&) {},
         [](const fs::path&, const fs::path&) { return std::optional<std::string>(); }, asNamed},
        {"an empty file where the save can go",
         [](const fs::path&, const fs::path& file, test::FaultyFileSystem&) {
             fs::create_directories(file.parent_path());
             writeAll(file, "");
         },
         [](const fs::path&, const fs::path&) { return std::optional<std::string>(); }, asNamed},
        {"a file without a key where the save can go",
         [](const fs::path&, const fs::path& file, test::FaultyFileSystem&) {
             fs::create_directories(file.parent_path());
             writeAll(file, "; no settings yet\n[General]\n");
         },
         [](const fs::path&, const fs::path&) { return std::optional<std::string>(); }, asNamed},
        // The user's own files beside where the link points, and beside the link, are theirs: the save's temporary
        // takes a name nobody has.
        {"a link to nowhere in a folder of the user's",
         [](const fs::path& dir, const fs::path& file, test::FaultyFileSystem&) {
             fs::create_directories(file.parent_path());
             fs::create_directories(dir / "mine");
             fs::create_symlink("../../mine/settings.ini", file);
             for (const char* name : {".tmp-settings.ini", "settings.ini.tmp", ".tmp-settings.ini.lock"})
                 writeAll(dir / "mine" / name, std::string("the user's ") + name);
             writeAll(file.parent_path() / ".tmp-OstrelPosture.ini", "the user's own");
         },
         [](const fs::path&, const fs::path&) { return std::optional<std::string>(); },
         [](const fs::path& dir, const fs::path&) { return dir / "mine" / "settings.ini"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const fs::path file = dir / "config" / "OstrelPosture" / "OstrelPosture.ini";
        test::FaultyFileSystem files;
        c.arrange(dir.path(), file, files);
        const auto before = treeOf(dir.path());
        std::map<fs::path, std::string> contents;
        for (const auto& [path, type] : before) {
            if (type == fs::file_type::regular) contents[path] = readAll(path);
        }
        const std::optional<std::string> why = c.why(dir.path(), file);
        const bool fileThere = fs::exists(file);
        // A file the user had keeps its mode; one the save made is private.
        const fs::perms modeBefore =
            fileThere ? fs::status(file).permissions() : fs::perms::owner_read | fs::perms::owner_write;
        testing::internal::CaptureStderr();
        const SettingsCheck check = checkSettingsFile(file, files);
        const std::string said = testing::internal::GetCapturedStderr();
        if (why) {
            const std::string is = "cannot be stored (" + *why + ")";
            EXPECT_EQ(said, "OSTREL: settings file " + file.string() + " " + is + leftAlone(fileThere));
            EXPECT_EQ(check.outcome, SettingsCheck::Outcome::unreadable);
            EXPECT_EQ(check.what, is);
            EXPECT_EQ(check.resumesOnce, "the settings can be stored");
            EXPECT_EQ(treeOf(dir.path()), before) << "nothing in the path changed";
            for (const auto& [path, text] : contents) EXPECT_EQ(readAll(path), text) << path;
            continue;
        }
        EXPECT_EQ(said, "");
        EXPECT_EQ(check.outcome, SettingsCheck::Outcome::readable);
        const fs::path landed = c.landed(dir.path(), file);
        EXPECT_EQ(readAll(landed), "[General]\n") << "the first save is on disk";
        EXPECT_EQ(fs::status(landed).permissions(), modeBefore);
        for (const fs::path& folder : {dir / "config", file.parent_path()}) {
            if (std::find(before.begin(), before.end(), std::pair(folder, fs::file_type::directory)) == before.end()) {
                EXPECT_EQ(test::modeOf(folder), 0700u) << folder;
            }
        }
        // Everything that was there is as it was (a link stays a link); the saved file and its folders are all
        // that is new.
        const auto after = treeOf(dir.path());
        for (const auto& entry : before) EXPECT_NE(std::find(after.begin(), after.end(), entry), after.end());
        for (const auto& [path, type] : after) {
            const bool expectedNew = path == landed || path == dir / "config" || path == file.parent_path();
            EXPECT_TRUE(expectedNew || std::find(before.begin(), before.end(), std::pair(path, type)) != before.end())
                << path;
        }
        for (const auto& [path, text] : contents) {
            if (path != landed) {
                EXPECT_EQ(readAll(path), text) << path;
            }
        }
    }
}

// Another process rewrites the settings file in place as the launch looks at it, or as the process first opens it: it
// has truncated the file and writes the user's text back through the same descriptor when told. The file is read once
// the writer is done: the user's settings, with no first save over them. Where the system tells of the writer (a read
// lease), the read waits until it has closed the file; where it cannot tell, until the file has read the same for a
// moment.
TEST(SettingsCheckTest, ASettingsFileBeingRewrittenInPlaceIsReadOnceItsWriterIsDone) {
    const std::string users = "[General]\nostrel.onboardingCompleted=true\nostrel.retention=forever\nostrel.unit=lb\n";
    const struct {
        const char* what;
        bool systemTells;
        bool atOpening;
    } cases[] = {
        {"the launch's look, the system telling of the writer", true, false},
        {"the launch's look, the system unable to tell", false, false},
        {"the first opening, the system telling of the writer", true, true},
        {"the first opening, the system unable to tell", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const fs::path file = dir / "OstrelPosture.ini";
        writeAll(file, users);
        test::RewriteInPlace writer(file, users);
        ASSERT_TRUE(writer.truncated);
        test::FaultyFileSystem files;
        if (!c.systemTells) files.leaseRefused[file] = EINVAL;
        // Asked about writers a second time, once the file has read empty: the writer goes on from there. Where the
        // system tells, it still sees the writer, and the read waits for it to close the file; elsewhere the text is
        // back before the next look.
        int asked = 0;
        bool toldToWrite = false;
        files.afterAskingForWriters = [&](const fs::path& at, const Result<bool, FileError>& open) {
            if (at != file || ++asked != 2) return;
            toldToWrite = true;
            if (c.systemTells) {
                EXPECT_TRUE(open && open.value());
            }
            writer.writeBack();
            if (!c.systemTells) {
                EXPECT_TRUE(writer.waitWritten());
            }
        };
        testing::internal::CaptureStderr();
        if (c.atOpening) {
            const auto settings = openSettingsFile(file, files);
            EXPECT_EQ(settings->value(SettingsKey::unit).toString(), "lb");
            EXPECT_EQ(settings->value(SettingsKey::retention).toString(), "forever");
        } else {
            EXPECT_EQ(checkSettingsFile(file, files).outcome, SettingsCheck::Outcome::readable);
        }
        const std::string said = testing::internal::GetCapturedStderr();
        // A wait that lasts is said, once; a short one is not.
        EXPECT_TRUE(said.empty() || said == "OSTREL: settings file " + file.string() +
                                                " is being written by another process — it is read once that "
                                                "process closes it\n")
            << said;
        EXPECT_TRUE(toldToWrite);
        EXPECT_EQ(files.replaced, std::vector<fs::path>{}) << "no first save";
        EXPECT_EQ(readAll(file), users);
    }
}

// Where the launch looks for its settings is where Qt would keep them.
TEST(SettingsCheckTest, TheApplicationsSettingsLieWhereQtKeepsThemForTheUser) {
    const QSettings qt(QSettings::IniFormat, QSettings::UserScope, "OstrelPosture", "OstrelPosture");
    EXPECT_EQ(applicationSettingsPath(), fs::path(qt.fileName().toStdString()));
}

// A save that fails leaves the file whole and is named once with the system's reason; what it could not save stays
// held, for the readers of the process and for the next save, which stores it all.
TEST(SettingsCheckTest, AFailedSaveKeepsTheFileWholeAndTheNextSaveStoresWhatIsHeld) {
    test::TempDir dir;
    const fs::path file = dir / "OstrelPosture.ini";
    const std::string stored = "[General]\nostrel.retention=forever\nostrel.unit=kg\n";
    writeAll(file, stored);
    test::FaultyFileSystem files;
    files.unreplaceable[file] = ENOSPC;
    const auto settings = openSettingsFile(file, files);
    testing::internal::CaptureStderr();
    for (const char* unit : {"lb", "kg", "lb"}) settings->store(SettingsKey::unit, QString::fromLatin1(unit));
    settings->remove(SettingsKey::retention);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "OSTREL: settings file " + file.string() +
                                                          " cannot be written (" + std::strerror(ENOSPC) +
                                                          ") — changes last until the application quits\n");
    EXPECT_EQ(readAll(file), stored);
    EXPECT_EQ(files.replaced.size(), 4u) << "every store tried to save";
    EXPECT_EQ(openSettingsFile(file, files)->value(SettingsKey::unit).toString(), "lb");
    EXPECT_FALSE(openSettingsFile(file, files)->contains(SettingsKey::retention));

    files.unreplaceable.clear();
    settings->store(SettingsKey::nudgesEnabled, true);
    EXPECT_EQ(readAll(file), "[General]\nostrel.nudgesOptIn=true\nostrel.unit=lb\n");
}

}  // namespace
}  // namespace ostrel
