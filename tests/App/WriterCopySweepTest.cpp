// The look at the copies kept for writers: which go, which stay, and a removal that never loses a write that comes
// while it is under way.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "FaultyFileSystem.hpp"
#include "Foundation/SetAside.hpp"
#include "RewriteInPlace.hpp"
#include "Settings/WriterCopySweep.hpp"
#include "TempDir.hpp"

namespace ostrel {
namespace {

namespace fs = std::filesystem;
using test::readAll;
using test::writeAll;

const std::string readText = "[General]\nostrel.retention=d30\n";

// The copy at `path` of the settings file beside it, as kept when its save had read `readText`.
WriterCopy keptAt(const fs::path& path) {
    const auto identity = FileSystem::real().identify(path);
    EXPECT_TRUE(identity);
    return WriterCopy::of(path, path.parent_path() / "settings.ini", identity.value(), readText);
}

// The copy of the settings file beside it in `dir`, holding `text`.
fs::path copyBesideSettings(const test::TempDir& dir, const std::string& text) {
    const fs::path copy = dir / "settings.ini.kept";
    writeAll(dir / "settings.ini", "[General]\n");
    writeAll(copy, text);
    return copy;
}

std::vector<std::string> namesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Appends `text` to `path` through a descriptor of its own, and keeps that descriptor open when `keepOpen`.
int appendTo(const fs::path& path, const std::string& text, bool keepOpen) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    if (keepOpen) return fd;
    ::close(fd);
    return -1;
}

// A copy that holds just what its save had read goes, but only after it is out of reach: another process that opens
// it for writing, or writes into it, between its move and the last look keeps it, put back under its name, or under
// the next kept-copy name where its own was taken meanwhile. Nothing of the removal's own stays beside.
TEST(WriterCopySweepTest, ACopyChangedBetweenItsMoveOutOfReachAndTheLastLookIsPutBack) {
    const struct {
        const char* what;
        std::string written;  // between the move and the last look
        bool keptOpen;
        bool nameTaken;
        CopySwept::Outcome outcome;
        const char* at;  // where it stays
    } cases[] = {
        {"nothing comes", "", false, false, CopySwept::Outcome::removed, nullptr},
        {"a process opens it for writing", "", true, false, CopySwept::Outcome::stays, "settings.ini.kept"},
        {"a process writes into it", "ostrel.retention=forever\n", false, false, CopySwept::Outcome::stays,
         "settings.ini.kept"},
        {"a process writes into it and its name is taken", "ostrel.retention=forever\n", false, true,
         CopySwept::Outcome::stays, "settings.ini.kept-2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const fs::path copy = copyBesideSettings(dir, readText);
        test::FaultyFileSystem files;
        int holder = -1;
        int moves = 0;
        files.afterMoving = [&](const fs::path& from, const fs::path& to) {
            if (moves++ > 0) return;
            EXPECT_EQ(from, copy);
            EXPECT_TRUE(to.parent_path().filename().string().starts_with(".tmp-settings.ini.kept.ostrel-")) << to;
            if (c.keptOpen || !c.written.empty()) holder = appendTo(to, c.written, c.keptOpen);
            if (c.nameTaken) writeAll(copy, "another file\n");
        };

        testing::internal::CaptureStderr();
        const CopySwept swept = sweepWriterCopy(files, keptAt(copy));
        const std::string said = testing::internal::GetCapturedStderr();
        if (holder >= 0) ::close(holder);
        ASSERT_EQ(moves, c.outcome == CopySwept::Outcome::removed ? 1 : 2) << "moved out of reach, and back";
        EXPECT_EQ(swept.outcome, c.outcome);
        EXPECT_EQ(swept.holdsMore, !c.written.empty());
        std::vector<std::string> left = {"settings.ini"};
        if (c.at) {
            EXPECT_EQ(swept.at, dir / c.at);
            EXPECT_EQ(readAll(dir / c.at), readText + c.written);
            left.push_back(c.at);
        }
        if (c.nameTaken) {
            EXPECT_EQ(readAll(copy), "another file\n");
            left.push_back("settings.ini.kept");
            EXPECT_EQ(said, "OSTREL: kept a copy of " + (dir / "settings.ini").string() +
                                " as settings.ini.kept-2 (another process opened or wrote the copy kept for it as it "
                                "was being removed, and its name was taken meanwhile)\n");
        } else {
            EXPECT_EQ(said, "");
        }
        std::sort(left.begin(), left.end());
        EXPECT_EQ(namesIn(dir.path()), left);
    }
}

// A look cut short between moving a copy out of reach and removing it (the program ended) leaves the copy in the folder
// it was moved into: the next look finds it there and treats it as every copy, put back where it holds more, or under
// the next kept-copy name where its own was taken since, and removed where it holds just what was read. A folder a live
// look still holds is left to that look, and the copy in it stays remembered.
TEST(WriterCopySweepTest, ACopyLeftOutOfReachByALookCutShortIsBroughtBack) {
    const struct {
        const char* what;
        std::string written;
        bool nameTaken;
        bool folderHeld;
        CopySwept::Outcome outcome;
        const char* at;
    } cases[] = {
        {"holding just what was read", "", false, false, CopySwept::Outcome::removed, nullptr},
        {"holding more", "ostrel.retention=forever\n", false, false, CopySwept::Outcome::stays, "settings.ini.kept"},
        {"holding more, its name taken since", "ostrel.retention=forever\n", true, false, CopySwept::Outcome::stays,
         "settings.ini.kept-2"},
        {"in a folder a live look holds", "", false, true, CopySwept::Outcome::stays, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const fs::path copy = copyBesideSettings(dir, readText + c.written);
        const WriterCopy kept = keptAt(copy);
        auto folder = FileSystem::real().createHeldFolder(copy);
        ASSERT_TRUE(folder);
        const fs::path hidden = folder.value().path / "settings.ini.kept";
        fs::rename(copy, hidden);
        if (!c.folderHeld) folder.value().hold = {};
        if (c.nameTaken) writeAll(copy, "another file\n");

        testing::internal::CaptureStderr();
        test::FaultyFileSystem files;
        const CopySwept swept = sweepWriterCopy(files, kept);
        (void)testing::internal::GetCapturedStderr();
        EXPECT_EQ(swept.outcome, c.outcome);
        EXPECT_EQ(swept.holdsMore, !c.written.empty());
        if (c.at) {
            EXPECT_EQ(swept.at, dir / c.at);
            EXPECT_EQ(readAll(dir / c.at), readText + c.written);
        }
        if (c.folderHeld) {
            EXPECT_EQ(readAll(hidden), readText);
        } else {
            EXPECT_FALSE(fs::exists(folder.value().path)) << "nothing of the cut look stays";
        }
        if (!c.at && !c.folderHeld) {
            EXPECT_FALSE(fs::exists(copy));
        }
    }
}

// Each copy the record remembers is looked at: one holding just what was read goes and is forgotten; one gone or
// replaced is forgotten and left as it is; one still open for writing stays remembered; one that holds more stays
// remembered, named by one line however often it is looked at.
TEST(WriterCopySweepTest, TheRecordForgetsTheCopiesThatWentOrAreNoLongerItsAndKeepsTheRest) {
    test::TempDir dir;
    const auto at = [&](const char* name) { return dir / name; };
    const char* done = "settings.ini.kept";
    const char* more = "settings.ini.kept-2";
    const char* held = "settings.ini.kept-3";
    const char* gone = "settings.ini.kept-4";
    const char* replaced = "settings.ini.kept-5";
    writeAll(at(done), readText);
    writeAll(at(more), readText + "ostrel.retention=forever\n");
    writeAll(at(held), readText);
    writeAll(at(gone), readText);
    writeAll(at(replaced), readText);
    std::vector<WriterCopy> copies;
    for (const char* name : {done, more, held, gone, replaced}) copies.push_back(keptAt(at(name)));
    fs::remove(at(gone));
    writeAll(at("other"), readText);
    fs::rename(at("other"), at(replaced));
    std::optional<WriterCopies> record(std::in_place, dir / "data");
    for (const WriterCopy& copy : copies) ASSERT_TRUE(record->remember(copy));
    test::RewriteInPlace writer(at(held), "", "0", test::RewriteInPlace::Opening::append);
    ASSERT_TRUE(writer.truncated);

    testing::internal::CaptureStderr();
    test::FaultyFileSystem files;
    const std::vector<WriterCopy> staying = sweepWriterCopies(files, copies, record);
    EXPECT_EQ(sweepWriterCopies(files, staying, record), staying);
    const std::string said = testing::internal::GetCapturedStderr();

    const std::vector<WriterCopy> expected = {copies[1], copies[2]};
    EXPECT_EQ(staying, expected);
    EXPECT_EQ(record->all().value(), expected);
    EXPECT_FALSE(fs::exists(at(done)));
    EXPECT_EQ(readAll(at(replaced)), readText) << "another file by now: left as it is";
    EXPECT_EQ(said, "OSTREL: " + at(more).string() +
                        " holds what another process wrote into the settings file " + (dir / "settings.ini").string() +
                        " after the program saved over it — look at it and take what you need into the settings, "
                        "then remove it, or choose a keep period in Settings → Privacy & Data → \"Keep my data "
                        "for\"\n");
}

// The record's entries are a name, an identity and a digest: one that names no copy the program keeps is never acted
// on, whatever file it names and however well its identity and digest fit that file. It is forgotten with one line,
// and its file is left as it was.
TEST(WriterCopySweepTest, AnEntryNamingNoCopyOfTheProgramsIsForgottenAndItsFileLeftAsItIs) {
    const struct {
        const char* what;
        const char* named;   // what the entry names, under the test's folder
        const char* file;    // the file that is there, under the test's folder
        const char* linked;  // where the entry's name is a link, the file it leads to
    } cases[] = {
        {"a file of the user's outside the settings folder", "elsewhere/notes.txt", "elsewhere/notes.txt", nullptr},
        {"the same through ..", "config/../elsewhere/notes.txt", "elsewhere/notes.txt", nullptr},
        {"a kept-copy name through .", "config/./OstrelPosture.ini.kept", "config/OstrelPosture.ini.kept", nullptr},
        {"a day file while the settings keep all days", "data/days/2026-01-01.json", "data/days/2026-01-01.json",
         nullptr},
        {"the settings file itself", "config/OstrelPosture.ini", "config/OstrelPosture.ini", nullptr},
        {"a kept-copy name of another file", "config/notes.txt.kept", "config/notes.txt.kept", nullptr},
        {"a link under a kept-copy name", "config/OstrelPosture.ini.kept", "elsewhere/notes.txt",
         "elsewhere/notes.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        for (const char* folder : {"config", "elsewhere", "data/days"}) fs::create_directories(dir / folder);
        const fs::path settings = dir / "config" / "OstrelPosture.ini";
        const std::string keepsAll = "[General]\nostrel.retention=forever\n";
        writeAll(settings, keepsAll);
        const fs::path file = dir / c.file;
        const std::string text = fs::exists(file) ? readAll(file) : "the user's own\n";
        writeAll(file, text);
        const fs::path named = dir.path().string() + "/" + c.named;
        if (c.linked) fs::create_symlink(dir / c.linked, named);
        const WriterCopy entry = WriterCopy::of(named, settings, FileSystem::real().identify(named).value(), text);
        std::optional<WriterCopies> record(std::in_place, dir / "record");
        ASSERT_TRUE(record->remember(entry));
        const auto before = namesIn(dir / "config");

        testing::internal::CaptureStderr();
        test::FaultyFileSystem files;
        EXPECT_EQ(sweepWriterCopy(files, entry).outcome, CopySwept::Outcome::notOurs);
        EXPECT_EQ(sweepWriterCopies(files, {entry}, record), std::vector<WriterCopy>());
        const std::string said = testing::internal::GetCapturedStderr();

        EXPECT_EQ(readAll(file), text);
        EXPECT_EQ(readAll(settings), keepsAll);
        EXPECT_EQ(namesIn(dir / "config"), before) << "nothing moved out of reach";
        EXPECT_EQ(record->all().value(), std::vector<WriterCopy>());
        EXPECT_EQ(said, "OSTREL: " + named.string() + " is remembered as a copy of the settings file " +
                            settings.string() + " kept for another process's writes, but it is no copy the program "
                            "keeps — it is forgotten and left as it is\n");
    }
}

// A look cut short leaves the folder it moved the copy into: after the copy's removal, or before its move, an empty one
// that the next look removes once no live look holds it. A folder of that form never goes with anything else in it.
TEST(WriterCopySweepTest, AFolderALookCutShortLeftGoesOnlyOnceEmpty) {
    const struct {
        const char* what;
        bool copyAtItsName;       // the look was cut short before the move: the copy is still at its name
        bool copyInFolder;        // or after the move, before its removal
        const char* usersFile;    // a file of the user's in the folder
        bool folderHeld;          // by a live look
        bool folderStays;
        CopySwept::Outcome outcome;
    } cases[] = {
        {"cut short after the copy's removal", false, false, nullptr, false, false, CopySwept::Outcome::forgotten},
        {"cut short before the move", true, false, nullptr, false, false, CopySwept::Outcome::removed},
        {"holding the copy and a file of the user's", false, true, "notes.txt", false, true,
         CopySwept::Outcome::removed},
        {"holding a file of the user's alone", true, false, "notes.txt", false, true, CopySwept::Outcome::removed},
        {"empty, and held by a live look", true, false, nullptr, true, true, CopySwept::Outcome::removed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const fs::path copy = copyBesideSettings(dir, readText);
        const WriterCopy kept = keptAt(copy);
        auto folder = FileSystem::real().createHeldFolder(copy);
        ASSERT_TRUE(folder);
        const fs::path left = folder.value().path;
        if (c.copyInFolder) fs::rename(copy, left / copy.filename());
        if (!c.copyAtItsName && !c.copyInFolder) fs::remove(copy);
        if (c.usersFile) writeAll(left / c.usersFile, "the user's own\n");
        if (!c.folderHeld) folder.value().hold = {};

        test::FaultyFileSystem files;
        EXPECT_EQ(sweepWriterCopy(files, kept).outcome, c.outcome);
        EXPECT_EQ(fs::exists(left), c.folderStays);
        if (c.usersFile) {
            EXPECT_EQ(namesIn(left), std::vector<std::string>{c.usersFile});
            EXPECT_EQ(readAll(left / c.usersFile), "the user's own\n");
        }
        EXPECT_FALSE(fs::exists(copy)) << "held just what was read";
    }
}

// A copy whose name leads nowhere is gone only where the folder it was kept in is there, on the volume it was kept on:
// while the settings path leads nowhere (its link's volume away) or the folder is another volume's place (an empty
// mount point), it stays remembered and holds old days back as a copy that cannot be read. A copy a look moved out of
// reach counts as where it was.
TEST(WriterCopySweepTest, ACopyOutOfSightStaysRememberedAndHoldsDeletionBack) {
    const struct {
        const char* what;
        std::string written;
        bool volumeAway;     // the folder the settings link leads into is gone
        bool otherDevice;    // the folder is there, on another device than the copy's
        bool outOfReach;     // moved into a look's folder, which a live look holds
        bool userRemovedIt;
        const char* reason;  // why it cannot be read; nothing where it does not hold deletion back
    } cases[] = {
        {"its volume away, the settings link leading nowhere", "", true, false, false, false, "cannot"},
        {"its folder an empty mount point", "", false, true, false, false, "is not on the volume it was kept on"},
        {"moved out of reach holding more", "ostrel.retention=forever\n", false, false, true, false, nullptr},
        {"removed by the user", "ostrel.retention=forever\n", false, false, false, true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const fs::path volume = dir / "volume" / "settings";
        fs::create_directories(volume);
        fs::create_directories(dir / "config");
        const fs::path settings = dir / "config" / "OstrelPosture.ini";
        fs::create_symlink(volume / "settings.ini", settings);
        writeAll(volume / "settings.ini", "[General]\n");
        const fs::path copy = volume / "settings.ini.kept";
        writeAll(copy, readText + c.written);
        WriterCopy kept = WriterCopy::of(copy, settings, FileSystem::real().identify(copy).value(), readText);
        std::optional<HeldTemporary> look;
        if (c.outOfReach) {
            look.emplace(FileSystem::real().createHeldFolder(copy).value());
            fs::rename(copy, look->path / copy.filename());
        }
        if (c.volumeAway) fs::remove_all(volume);
        if (c.otherDevice || c.userRemovedIt) fs::remove(copy);
        if (c.otherDevice) kept.device += 1;
        std::optional<WriterCopies> record(std::in_place, dir / "record");
        ASSERT_TRUE(record->remember(kept));

        testing::internal::CaptureStderr();
        test::FaultyFileSystem files;
        const auto staying = sweepWriterCopies(files, {kept}, record);
        (void)testing::internal::GetCapturedStderr();
        const bool stays = !c.userRemovedIt;
        EXPECT_EQ(staying.size(), stays ? 1u : 0u);
        EXPECT_EQ(record->all().value().size(), stays ? 1u : 0u);
        const auto holding = copiesHoldingWrites(*record);
        ASSERT_TRUE(holding);
        ASSERT_EQ(holding.value().size(), stays ? 1u : 0u);
        if (!stays) continue;
        EXPECT_EQ(holding.value().front().copy.copy, copy) << "remembered under its own name";
        if (c.reason) {
            ASSERT_TRUE(holding.value().front().unreadable);
            EXPECT_NE(holding.value().front().unreadable->message.find(c.reason), std::string::npos)
                << holding.value().front().unreadable->message;
        } else {
            EXPECT_FALSE(holding.value().front().unreadable);
        }
    }
}

// A copy that a look cut short left out of reach, and that cannot be moved back, stays there: the record keeps it under
// its own name, never one inside the look's folder, and it holds old days back as where it was.
TEST(WriterCopySweepTest, ACopyThatCannotBePutBackIsRememberedUnderItsOwnName) {
    test::TempDir dir;
    const fs::path copy = copyBesideSettings(dir, readText + "ostrel.retention=forever\n");
    const WriterCopy kept = keptAt(copy);
    auto folder = FileSystem::real().createHeldFolder(copy);
    ASSERT_TRUE(folder);
    const fs::path hidden = folder.value().path / copy.filename();
    fs::rename(copy, hidden);
    folder.value().hold = {};
    std::optional<WriterCopies> record(std::in_place, dir / "record");
    ASSERT_TRUE(record->remember(kept));

    test::FaultyFileSystem files;
    files.renameNoReplaceError = EIO;
    testing::internal::CaptureStderr();
    EXPECT_EQ(sweepWriterCopies(files, {kept}, record), std::vector<WriterCopy>{kept});
    EXPECT_EQ(sweepWriterCopies(files, {kept}, record), std::vector<WriterCopy>{kept}) << "and at the next look";
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "OSTREL: " + copy.string() + " cannot be put back where it was: it stays as " + hidden.string() +
                        "\n");
    EXPECT_EQ(record->all().value(), std::vector<WriterCopy>{kept});
    EXPECT_EQ(readAll(hidden), readText + "ostrel.retention=forever\n");
    const auto holding = copiesHoldingWrites(*record);
    ASSERT_TRUE(holding);
    EXPECT_EQ(holding.value(), (std::vector<CopyHoldingWrites>{{.copy = kept, .unreadable = std::nullopt}}));
}

}  // namespace
}  // namespace ostrel
