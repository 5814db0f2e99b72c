// The settings a process holds of one file, and how they are saved.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "FaultyFileSystem.hpp"
#include "RewriteInPlace.hpp"
#include "Settings/SettingsFolderLock.hpp"
#include "Settings/SettingsStore.hpp"
#include "TempDir.hpp"
#include "WaitUntil.hpp"

namespace ostrel {
namespace {

namespace fs = std::filesystem;
using test::readAll;
using test::writeAll;

// Why a copy of the user's text is kept, as its line says.
const std::string dropped = "it has lines that are not settings, such as comments and lines without \"=\", which a save drops";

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

// Another program's edit made just after a save of this one, as the save syncs its folder, is that program's: the next
// store reads it and lays its change over it, instead of taking the file for what this one wrote. An edit of the same
// size within one tick of the file system's clock leaves the file's identity as the save left it: its text tells.
TEST(SettingsFileTest, AnEditRightAfterASaveIsKeptByTheNextStore) {
    const struct {
        const char* what;
        bool clockStopped;
        std::string edit;
        std::string saved;  // by the next store
    } cases[] = {
        {"an edit that changes the size", false, "[General]\nostrel.retention=forever\nostrel.unit=lb\n",
         "[General]\nostrel.nudgeStyle=firm\nostrel.retention=forever\nostrel.unit=lb\n"},
        {"an edit of the same size within one tick", true, "[General]\nostrel.nudgeStyle=gentle\nostrel.unit=lb\n",
         "[General]\nostrel.nudgeStyle=firm\nostrel.unit=lb\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const fs::path file = dir / "settings.ini";
        writeAll(file, "[General]\nostrel.unit=kg\n");
        test::FaultyFileSystem files;
        files.clockStopped = c.clockStopped;
        const auto settings = openSettingsFile(file, files);
        bool edits = true;
        files.whileSyncingFolder = [&](const fs::path&) {
            if (std::exchange(edits, false)) writeAll(file, c.edit);
        };
        settings->store(SettingsKey::nudgeStyle, QStringLiteral("gentle"));
        ASSERT_FALSE(edits);
        if (c.clockStopped) {
            ASSERT_EQ(readAll(file).size(), std::string("[General]\nostrel.nudgeStyle=gentle\nostrel.unit=kg\n").size())
                << "the edit is as long as what the save wrote";
        }

        settings->store(SettingsKey::nudgeStyle, QStringLiteral("firm"));
        EXPECT_EQ(readAll(file), c.saved);
    }
}

// A value stored only where the file has none (the moment the settings were made) is decided by the save, against the
// file as it reads it then: one another program wrote meanwhile stays, unless it is no value of the kind (as a date
// that cannot be read is none); until then it reads as stored.
TEST(SettingsFileTest, AValueStoredWhereTheFileHasNoneYieldsToOneWrittenMeanwhile) {
    const auto isDate = [](const QVariant& stored) { return stored.toString().startsWith("20"); };
    const struct {
        const char* what;
        std::string writtenMeanwhile;
        std::string saved;
    } cases[] = {
        {"nothing written meanwhile", "[General]\nostrel.unit=kg\n",
         "[General]\nostrel.installedAt=2026-12-15\nostrel.unit=lb\n"},
        {"a value written meanwhile", "[General]\nostrel.installedAt=2026-02-18\nostrel.unit=kg\n",
         "[General]\nostrel.installedAt=2026-02-18\nostrel.unit=lb\n"},
        {"no value of the kind written meanwhile", "[General]\nostrel.installedAt=yesterday\nostrel.unit=kg\n",
         "[General]\nostrel.installedAt=2026-12-15\nostrel.unit=lb\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const fs::path file = dir / "settings.ini";
        writeAll(file, "[General]\nostrel.unit=kg\n");
        test::FaultyFileSystem files;
        const auto settings = openSettingsFile(file, files);
        files.unreplaceable[file] = ENOSPC;
        testing::internal::CaptureStderr();
        settings->storeWhereAbsent(SettingsKey::installedAt, QStringLiteral("2026-12-15"), isDate);
        (void)testing::internal::GetCapturedStderr();
        EXPECT_EQ(settings->value(SettingsKey::installedAt).toString(), "2026-12-15");

        writeAll(file, c.writtenMeanwhile);
        files.unreplaceable.clear();
        settings->store(SettingsKey::unit, QStringLiteral("lb"));
        EXPECT_EQ(readAll(file), c.saved);
    }
}

// A save never replaces a file another process has open for writing without keeping that file beside, under a second
// name, where the writer's later writes land: at the end, over a writer still at work on it (here one that emptied it,
// or one that holds it to append). One such copy for the writer, however often the program stores; one whose writer
// closed it without writing holds only what the save read, and goes at the next store. Where no second name can be
// given, nothing is saved over the file while its writer has it.
TEST(SettingsFileTest, AFileAnotherProcessHasOpenForWritingIsKeptBesideWhereItsWritesLand) {
    using Opening = test::RewriteInPlace::Opening;
    const std::string users = "[General]\nostrel.unit=lb\n";
    const struct {
        const char* what;
        Opening opening;
        std::string written;  // what the writer writes after the save
        int linkError;
        std::string copyAtLast;  // what stays in the copy once the program stores again; empty: no copy stays
    } cases[] = {
        {"a writer that emptied the file writes it anew", Opening::truncate,
         "[General]\nostrel.retention=forever\nostrel.unit=lb\n", 0,
         "[General]\nostrel.retention=forever\nostrel.unit=lb\n"},
        {"a writer that appends writes more", Opening::append, "ostrel.retention=forever\n", 0,
         users + "ostrel.retention=forever\n"},
        {"a writer that appends closes the file without writing", Opening::append, "", 0, ""},
        {"no second name can be given", Opening::append, "", EPERM, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const fs::path file = dir / "settings.ini";
        const fs::path copy = dir / "settings.ini.kept";
        writeAll(file, users);
        test::FaultyFileSystem files;
        files.linkError = c.linkError;
        const auto settings = openSettingsFile(file, files);
        test::RewriteInPlace writer(file, c.written, "0", c.opening);
        ASSERT_TRUE(writer.truncated);

        testing::internal::CaptureStderr();
        settings->store(SettingsKey::nudgeStyle, QStringLiteral("gentle"));
        saveWaitingSettings();
        settings->store(SettingsKey::nudgeStyle, QStringLiteral("firm"));
        const std::string said = testing::internal::GetCapturedStderr();
        const std::string saved = "[General]\nostrel.nudgeStyle=firm\nostrel.unit=lb\n";
        // The last try waits for the writer a while first, and says so.
        const std::string waited = "OSTREL: settings file " + file.string() +
                                   " is being written by another process — changes are saved once that process has "
                                   "finished writing it\n";
        if (c.linkError) {
            EXPECT_EQ(said, waited + "OSTREL: settings file " + file.string() +
                                " cannot be kept beside for another process that keeps it open for writing (cannot "
                                "link " + file.string() + ") — changes are saved once that process has closed it\n"
                                "OSTREL: settings file " + file.string() +
                                " is not saved: another process still kept it open for writing, and it could not be "
                                "kept beside for it as the application quit\n");
            EXPECT_EQ(readAll(file), users);
            EXPECT_FALSE(fs::exists(copy));
            writer.writeBack();
            ASSERT_TRUE(writer.waitWritten());
            EXPECT_TRUE(test::waitUntil([&] { return readAll(file) == saved; })) << "saved once the writer is done";
            continue;
        }
        EXPECT_EQ(said, waited + "OSTREL: kept a copy of " + file.string() +
                            " as settings.ini.kept (another process has it open for writing: whatever it writes from "
                            "now on lands in the copy, not in the settings saved over it)\n");
        EXPECT_EQ(readAll(file), saved);
        writer.writeBack();
        ASSERT_TRUE(writer.waitWritten());
        testing::internal::CaptureStderr();
        settings->store(SettingsKey::unit, QStringLiteral("lb"));
        const std::string saidOfCopy = testing::internal::GetCapturedStderr();
        EXPECT_EQ(fs::exists(copy), !c.copyAtLast.empty());
        if (!c.copyAtLast.empty()) {
            EXPECT_EQ(readAll(copy), c.copyAtLast);
            EXPECT_TRUE(saidOfCopy.starts_with("OSTREL: " + copy.string() + " holds what another process wrote into "
                                               "the settings file " + file.string() + " after the program saved over "
                                               "it — look at it"))
                << saidOfCopy;
        } else {
            EXPECT_EQ(saidOfCopy, "");
        }
        EXPECT_FALSE(fs::exists(dir / "settings.ini.kept-2")) << "one copy for one writer";
        EXPECT_EQ(readAll(file), saved);
    }
}

// A save that fails once it has kept the file beside for its writer (its rename fails) takes the copy's name back: no
// second name of the settings file stays, and the writer's later writes land in the settings file itself.
TEST(SettingsFileTest, ASaveThatFailsAfterKeepingTheFileBesideTakesTheCopyBack) {
    test::TempDir dir;
    const fs::path file = dir / "settings.ini";
    const std::string users = "[General]\nostrel.unit=lb\n";
    writeAll(file, users);
    test::FaultyFileSystem files;
    files.unrenameable[file] = EIO;
    const auto settings = openSettingsFile(file, files);
    test::RewriteInPlace writer(file, "ostrel.retention=forever\n", "0", test::RewriteInPlace::Opening::append);
    ASSERT_TRUE(writer.truncated);

    testing::internal::CaptureStderr();
    settings->store(SettingsKey::nudgeStyle, QStringLiteral("gentle"));
    // The last try goes over the writer still at work: it makes the copy, then its rename fails.
    saveWaitingSettings();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("OSTREL: settings file " + file.string() + " cannot be written (" + std::strerror(EIO) + ")"),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find("kept a copy"), std::string::npos) << said;
    EXPECT_FALSE(fs::exists(dir / "settings.ini.kept"));
    EXPECT_EQ(fs::hard_link_count(file), 1u);
    writer.writeBack();
    ASSERT_TRUE(writer.waitWritten());
    EXPECT_EQ(readAll(file), users + "ostrel.retention=forever\n");

    // The control: with the rename whole, the copy is made and stays.
    files.unrenameable.clear();
    test::RewriteInPlace second(file, "", "0", test::RewriteInPlace::Opening::append);
    ASSERT_TRUE(second.truncated);
    testing::internal::CaptureStderr();
    settings->store(SettingsKey::nudgeStyle, QStringLiteral("firm"));
    saveWaitingSettings();
    (void)testing::internal::GetCapturedStderr();
    EXPECT_TRUE(fs::exists(dir / "settings.ini.kept"));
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
                  " as settings.ini.kept (" + dropped + ")\n");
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
                    " as settings.ini.kept (" + dropped + ")\n";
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
              "OSTREL: settings file " + file.string() + " has lines that are not settings (comments, lines without \"=\") and no copy of it can be kept (cannot "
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

// The same text kept again would only pile up copies: a version the newest copy already holds is not copied again.
TEST(SettingsFileTest, AVersionAlreadyKeptIsNotCopiedAgain) {
    test::TempDir dir;
    const fs::path file = dir / "settings.ini";
    const std::string users = "# pounds\n[General]\nostrel.unit=lb\n";
    writeAll(file, users);
    const auto settings = openSettingsFile(file);
    testing::internal::CaptureStderr();
    settings->store(SettingsKey::nudgeStyle, QStringLiteral("gentle"));
    (void)testing::internal::GetCapturedStderr();
    ASSERT_EQ(readAll(dir / "settings.ini.kept"), users);

    // The user puts the kept version back, then writes another one.
    writeAll(file, users);
    testing::internal::CaptureStderr();
    settings->store(SettingsKey::nudgeStyle, QStringLiteral("standard"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(fs::exists(dir / "settings.ini.kept-2"));
    EXPECT_EQ(readAll(file), "[General]\nostrel.nudgeStyle=standard\nostrel.unit=lb\n");

    const std::string other = "# kilograms\n[General]\nostrel.unit=kg\n";
    writeAll(file, other);
    testing::internal::CaptureStderr();
    settings->store(SettingsKey::nudgeStyle, QStringLiteral("gentle"));
    (void)testing::internal::GetCapturedStderr();
    EXPECT_EQ(readAll(dir / "settings.ini.kept-2"), other);
}

// A file the user made read-only is kept as it is, by root too (a sudo that keeps HOME): no save replaces it, so no
// copy of it is kept either, however often the program stores.
TEST(SettingsFileTest, AReadOnlyFileIsLeftAsItIsWithNoCopyKept) {
    test::TempDir dir;
    const fs::path file = dir / "settings.ini";
    const std::string users = "# mine\n[General]\nostrel.unit=lb\n";
    writeAll(file, users);
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const auto settings = openSettingsFile(file);
    testing::internal::CaptureStderr();
    for (const char* style : {"gentle", "standard", "gentle"})
        settings->store(SettingsKey::nudgeStyle, QString::fromUtf8(style));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "OSTREL: settings file " + file.string() + " cannot be written (" + std::strerror(EACCES) +
                  ") — changes last until the application quits\n");
    EXPECT_EQ(readAll(file), users);
    EXPECT_EQ(test::modeOf(file), 0444u);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"settings.ini"});
}

// Run as root over a user's settings file, a store leaves the file the user's: the user's next launch reads it.
TEST(SettingsFileTest, AStoreAsRootKeepsTheOwnerOfTheFile) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root gives a file to another user";
    test::TempDir dir;
    const fs::path file = dir / "settings.ini";
    writeAll(file, "[General]\nostrel.unit=kg\n");
    constexpr uid_t user = 65534;
    constexpr gid_t group = 65534;
    ASSERT_EQ(::chown(file.c_str(), user, group), 0);
    const unsigned mode = test::modeOf(file);
    openSettingsFile(file)->store(SettingsKey::unit, QStringLiteral("lb"));
    EXPECT_EQ(readAll(file), "[General]\nostrel.unit=lb\n");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, user);
    EXPECT_EQ(st.st_gid, group);
    EXPECT_EQ(st.st_mode & 07777, mode);
}

// Each distinct fault of the file is said once, the first and every later one, however often it recurs.
TEST(SettingsFileTest, EachDistinctFaultIsSaidOnce) {
    test::TempDir dir;
    const fs::path file = dir / "settings.ini";
    writeAll(file, "[General]\nostrel.unit=kg\n");
    test::FaultyFileSystem files;
    const auto settings = openSettingsFile(file, files);
    const auto cannotWrite = [&](int code) {
        return "OSTREL: settings file " + file.string() + " cannot be written (" + std::strerror(code) +
               ") — changes last until the application quits\n";
    };
    const struct {
        int fault;
        std::string said;
    } stores[] = {{ENOSPC, cannotWrite(ENOSPC)}, {ENOSPC, ""}, {EROFS, cannotWrite(EROFS)}, {ENOSPC, ""}, {EROFS, ""}};
    for (const auto& store : stores) {
        files.unreplaceable[file] = store.fault;
        testing::internal::CaptureStderr();
        settings->store(SettingsKey::unit, QStringLiteral("lb"));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), store.said);
    }
    files.unreplaceable.clear();
    settings->store(SettingsKey::nudgeStyle, QStringLiteral("gentle"));
    EXPECT_EQ(readAll(file), "[General]\nostrel.nudgeStyle=gentle\nostrel.unit=lb\n");
}

// An editor rewrites the file in place: it truncates it, then writes. A store between the two would read no settings
// and save the program's keys alone, the editor's text landing in the file it replaced. Where the system cannot tell
// whether another process has the file open for writing, the store waits instead, and lands over what the editor
// wrote; a file that stays empty for a while is what the file holds.
TEST(SettingsFileTest, AStoreAmidARewriteInPlaceLandsOverTheUsersText) {
    const struct {
        const char* what;
        std::optional<std::string> written;
        std::string after;
    } cases[] = {
        {"the editor writes its text", "[General]\nostrel.retention=forever\nostrel.unit=kg\n",
         "[General]\nostrel.nudgeStyle=gentle\nostrel.retention=forever\nostrel.unit=kg\n"},
        {"the file stays empty", std::nullopt, "[General]\nostrel.nudgeStyle=gentle\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const fs::path file = dir / "settings.ini";
        writeAll(file, "[General]\nostrel.retention=forever\nostrel.unit=lb\n");
        test::FaultyFileSystem files;
        files.leaseRefused[file] = EINVAL;
        const auto settings = openSettingsFile(file, files);
        bool truncated = false;
        files.whileIdentifying = [&](const fs::path& at) {
            if (truncated || at != file) return;
            truncated = true;
            fs::resize_file(file, 0);
        };
        settings->store(SettingsKey::nudgeStyle, QStringLiteral("gentle"));
        ASSERT_TRUE(truncated);
        EXPECT_EQ(readAll(file), "") << "nothing saved over a file its writer may still be writing";
        if (c.written) writeAll(file, *c.written);
        EXPECT_TRUE(test::waitUntil([&] { return readAll(file) == c.after; })) << readAll(file);
    }
}

// Another process rewrites the file in place while this one holds it: it has truncated the file and holds it open for
// writing. A store saves nothing over it, neither at once nor from the event loop, and lands over the writer's text
// once the writer has closed the file, with no further store.
TEST(SettingsFileTest, AStoreWhileAnotherProcessRewritesTheFileLandsOverItsTextOnceItIsClosed) {
    test::TempDir dir;
    const fs::path file = dir / "settings.ini";
    writeAll(file, "[General]\nostrel.unit=lb\n");
    const auto settings = openSettingsFile(file);
    const std::string users = "[General]\nostrel.retention=forever\nostrel.unit=kg\n";
    test::RewriteInPlace writer(file, users);
    ASSERT_TRUE(writer.truncated);

    testing::internal::CaptureStderr();
    settings->store(SettingsKey::nudgeStyle, QStringLiteral("gentle"));
    EXPECT_EQ(readAll(file), "");
    bool turned = false;
    QTimer::singleShot(600, [&] { turned = true; });
    ASSERT_TRUE(test::waitUntil([&] { return turned; }));
    EXPECT_EQ(readAll(file), "") << "nothing saved from the event loop while the writer is at work";

    writer.writeBack();
    ASSERT_TRUE(writer.waitWritten());
    EXPECT_TRUE(test::waitUntil([&] {
        return readAll(file) == "[General]\nostrel.nudgeStyle=gentle\nostrel.retention=forever\nostrel.unit=kg\n";
    })) << readAll(file);
    const std::string said = testing::internal::GetCapturedStderr();
    // A wait that lasts is said, once; a short one is not.
    EXPECT_TRUE(said.empty() || said == "OSTREL: settings file " + file.string() +
                                            " is being written by another process — changes are saved once that "
                                            "process has finished writing it\n")
        << said;
}

// Another process's save holds the settings folder's lock: a store does not wait for it on the caller's thread (the
// window's) and does not call the file unwritable; the change lands by itself once the lock is free.
TEST(SettingsFileTest, AStoreThatFindsTheLockHeldLandsOnceItIsFreeWithNoFurtherStore) {
    test::TempDir dir;
    const fs::path file = dir / "settings.ini";
    writeAll(file, "[General]\nostrel.unit=kg\n");
    const auto settings = openSettingsFile(file);
    QProcess holder;
    holder.start("/usr/bin/flock", {QString::fromStdString(dir.path().string()), "/bin/cat"});
    ASSERT_TRUE(holder.waitForStarted(5000));
    const auto heldElsewhere = [&] { return !SettingsFolderLock::take(dir.path(), std::chrono::milliseconds(0)); };
    ASSERT_TRUE(test::waitUntil(heldElsewhere, 30000));

    testing::internal::CaptureStderr();
    settings->store(SettingsKey::unit, QStringLiteral("lb"));
    EXPECT_EQ(readAll(file), "[General]\nostrel.unit=kg\n");
    EXPECT_EQ(settings->value(SettingsKey::unit).toString(), "lb") << "the change is held";
    // The event loop turns while the save waits, and its tries from there find the lock still held.
    bool turned = false;
    QTimer::singleShot(1000, [&] { turned = true; });
    ASSERT_TRUE(test::waitUntil([&] { return turned; }));
    EXPECT_EQ(readAll(file), "[General]\nostrel.unit=kg\n");

    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(10000));
    EXPECT_TRUE(test::waitUntil([&] { return readAll(file) == "[General]\nostrel.unit=lb\n"; })) << readAll(file);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "OSTREL: settings file " + file.string() + " waits until another process's save in " +
                  dir.path().string() + " ends — changes are saved once it has\n");
}

}  // namespace
}  // namespace ostrel
