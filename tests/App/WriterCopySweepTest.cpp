// The look at the copies kept for writers: which go, which stay, and a removal that never loses a write that comes
// while it is under way.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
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
        const fs::path copy = dir / "settings.ini.kept";
        writeAll(dir / "settings.ini", "[General]\n");
        writeAll(copy, readText);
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
// look still holds is left to that look.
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
        {"in a folder a live look holds", "", false, true, CopySwept::Outcome::forgotten, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const fs::path copy = dir / "settings.ini.kept";
        writeAll(dir / "settings.ini", "[General]\n");
        writeAll(copy, readText + c.written);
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
    writeAll(at("done.kept"), readText);
    writeAll(at("more.kept"), readText + "ostrel.retention=forever\n");
    writeAll(at("held.kept"), readText);
    writeAll(at("gone.kept"), readText);
    writeAll(at("replaced.kept"), readText);
    std::vector<WriterCopy> copies;
    for (const char* name : {"done.kept", "more.kept", "held.kept", "gone.kept", "replaced.kept"})
        copies.push_back(keptAt(at(name)));
    fs::remove(at("gone.kept"));
    writeAll(at("other"), readText);
    fs::rename(at("other"), at("replaced.kept"));
    std::optional<WriterCopies> record(std::in_place, dir / "data");
    for (const WriterCopy& copy : copies) ASSERT_TRUE(record->remember(copy));
    test::RewriteInPlace writer(at("held.kept"), "", "0", test::RewriteInPlace::Opening::append);
    ASSERT_TRUE(writer.truncated);

    testing::internal::CaptureStderr();
    test::FaultyFileSystem files;
    const std::vector<WriterCopy> staying = sweepWriterCopies(files, copies, record);
    EXPECT_EQ(sweepWriterCopies(files, staying, record), staying);
    const std::string said = testing::internal::GetCapturedStderr();

    const std::vector<WriterCopy> expected = {copies[1], copies[2]};
    EXPECT_EQ(staying, expected);
    EXPECT_EQ(record->all().value(), expected);
    EXPECT_FALSE(fs::exists(at("done.kept")));
    EXPECT_EQ(readAll(at("replaced.kept")), readText) << "another file by now: left as it is";
    EXPECT_EQ(said, "OSTREL: " + at("more.kept").string() +
                        " holds what another process wrote into the settings file " + (dir / "settings.ini").string() +
                        " after the program saved over it — look at it and take what you need into the settings, "
                        "then remove it, or choose a keep period in Settings → Privacy & Data → \"Keep my data "
                        "for\"\n");
}

}  // namespace
}  // namespace ostrel
