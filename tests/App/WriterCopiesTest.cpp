// What the program remembers of the copies it kept for writers: its bytes, what it refuses to forget, and which copies
// hold what their save had not read.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "FaultyFileSystem.hpp"
#include "Settings/WriterCopies.hpp"
#include "TempDir.hpp"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

// The copy at `path`, as kept when its save had read `textRead`.
WriterCopy keptAt(const fs::path& path, const std::string& textRead) {
    const auto identity = FileSystem::real().identify(path);
    EXPECT_TRUE(identity);
    return WriterCopy::of(path, path.parent_path() / "OstrelPosture.ini", identity.value(), textRead);
}

TEST(WriterCopiesTest, RemembersEachCopyOnceInItsOwnBytesAndForgetsIt) {
    const test::TempDir dir;
    WriterCopies copies(dir / "data");
    ASSERT_TRUE(copies.all());
    EXPECT_TRUE(copies.all().value().empty());

    const WriterCopy first{.copy = "/home/u/.config/OstrelPosture/OstrelPosture.ini.kept",
                           .settings = "/home/u/.config/OstrelPosture/OstrelPosture.ini",
                           .device = 18446744073709551615u,
                           .inode = 42,
                           .readBytes = 3,
                           .readSha256 = "abc",
                           .keepPeriodChosenSince = false};
    WriterCopy second = first;
    second.copy += "-2";
    ASSERT_TRUE(copies.remember(first));
    ASSERT_TRUE(copies.remember(second));
    // Another copy under a name remembered already is refused: the copy remembered there stays.
    WriterCopy again = first;
    again.inode = 43;
    const auto refused = copies.remember(again);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, EEXIST);
    ASSERT_TRUE(copies.forget(first.copy));
    ASSERT_TRUE(copies.remember(again));
    EXPECT_EQ(copies.all().value(), (std::vector<WriterCopy>{second, again}));
    EXPECT_EQ(test::modeOf(dir / "data" / WriterCopies::fileName), 0600u);
    EXPECT_EQ(test::readAll(dir / "data" / WriterCopies::fileName),
              R"({"copies":[{"copy":"\/home\/u\/.config\/OstrelPosture\/OstrelPosture.ini.kept-2","device":"18446744073709551615",)"
              R"("inode":"42","keep_period_chosen_since":false,"read_bytes":"3","read_sha256":"abc","settings":)"
              R"("\/home\/u\/.config\/OstrelPosture\/OstrelPosture.ini"},{"copy":"\/home\/u\/.config\/OstrelPosture\/)"
              R"(OstrelPosture.ini.kept","device":"18446744073709551615","inode":"43","keep_period_chosen_since":false,)"
              R"("read_bytes":"3","read_sha256":"abc","settings":"\/home\/u\/.config\/OstrelPosture\/OstrelPosture.ini"}]})");

    ASSERT_TRUE(copies.keepPeriodChosen());
    // Held while the loop reads it: value() is a reference into the result.
    const auto chosen = copies.all();
    for (const WriterCopy& copy : chosen.value()) EXPECT_TRUE(copy.keepPeriodChosenSince);
    ASSERT_TRUE(copies.forget(first.copy));
    ASSERT_TRUE(copies.forget(first.copy));
    ASSERT_EQ(copies.all().value().size(), 1u);
    EXPECT_EQ(copies.all().value().front().copy, second.copy);
}

// A record that cannot be read may remember copies: it is an error to read, and never replaced by a change.
TEST(WriterCopiesTest, ARecordThatCannotBeReadIsNeitherTakenForNoneNorReplaced) {
    const std::vector<std::string> texts = {"", "{\"copies\":[", R"({"copies":{}})",
                                            R"({"copies":[{"copy":"relative","settings":"s","device":"1","inode":"2",)"
                                            R"("read_bytes":"0","read_sha256":"","keep_period_chosen_since":false}]})",
                                            R"({"copies":[{"copy":"/a","settings":"s","device":"-1","inode":"2",)"
                                            R"("read_bytes":"0","read_sha256":"","keep_period_chosen_since":false}]})"};
    const test::TempDir dir;
    WriterCopies copies(dir.path());
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        test::writeAll(dir / WriterCopies::fileName, text);
        EXPECT_FALSE(copies.all());
        EXPECT_FALSE(copies.remember(WriterCopy{.copy = "/a", .settings = "/s", .readSha256 = ""}));
        EXPECT_FALSE(copies.keepPeriodChosen());
        EXPECT_EQ(test::readAll(dir / WriterCopies::fileName), text);
    }
}

TEST(WriterCopiesTest, OnlyCopiesHoldingWhatTheirSaveHadNotReadHoldDeletionBack) {
    const test::TempDir dir;
    const std::string read = "[General]\nostrel.retention=d30\n";
    struct Case {
        std::string name;
        std::string holds;
        bool chosenSince;
        bool holdsBack;
    };
    const std::vector<Case> cases = {
        {"OstrelPosture.ini.kept", read, false, false},
        {"OstrelPosture.ini.kept-2", read + "ostrel.retention=forever\n", false, true},
        {"OstrelPosture.ini.kept-3", "", false, true},
        {"OstrelPosture.ini.kept-4", read + "ostrel.retention=forever\n", true, false},
    };
    WriterCopies copies(dir / "data");
    std::vector<fs::path> expected;
    for (const Case& c : cases) {
        test::writeAll(dir / c.name, c.holds);
        WriterCopy copy = keptAt(dir / c.name, read);
        copy.keepPeriodChosenSince = c.chosenSince;
        ASSERT_TRUE(copies.remember(copy));
        if (c.holdsBack) expected.push_back(dir / c.name);
    }
    // Gone, or another file by now: nothing of the writer's is there.
    const fs::path gone = dir / "OstrelPosture.ini.kept-5";
    test::writeAll(gone, read + "x");
    ASSERT_TRUE(copies.remember(keptAt(gone, read)));
    fs::remove(gone);
    const fs::path replaced = dir / "OstrelPosture.ini.kept-6";
    test::writeAll(replaced, read + "x");
    ASSERT_TRUE(copies.remember(keptAt(replaced, read)));
    test::writeAll(dir / "other", read + "x");
    fs::rename(dir / "other", replaced);

    const auto holding = copiesHoldingWrites(copies);
    ASSERT_TRUE(holding);
    std::vector<fs::path> found;
    for (const CopyHoldingWrites& copy : holding.value()) found.push_back(copy.copy.copy);
    EXPECT_EQ(found, expected);

    test::writeAll(dir / "data" / WriterCopies::fileName, "not a record");
    EXPECT_FALSE(copiesHoldingWrites(copies));
}

// A copy is remembered before its name is made: a process that ends just as the name stands leaves a record that knows
// it. A name the record remembers for another copy, or that is taken, is passed over, and that copy stays remembered;
// a name that cannot be made is forgotten again.
TEST(WriterCopiesTest, ACopyIsRememberedBeforeItsNameIsMade) {
    const struct {
        const char* what;
        bool firstRemembered;  // the record remembers another copy under the first name
        bool firstTaken;       // a file of the user's has the first name
        int linkError;
        const char* made;      // the name made; nothing where none can be
    } cases[] = {
        {"a free name", false, false, 0, "OstrelPosture.ini.kept"},
        {"the first name remembered for another copy", true, false, 0, "OstrelPosture.ini.kept-2"},
        {"the first name taken", false, true, 0, "OstrelPosture.ini.kept-2"},
        {"no name can be made", false, false, EPERM, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const test::TempDir dir;
        const fs::path settings = dir / "OstrelPosture.ini";
        const std::string read = "[General]\nostrel.retention=d30\n";
        test::writeAll(settings, read);
        const fs::path first = dir / "OstrelPosture.ini.kept";
        std::optional<WriterCopies> record(std::in_place, dir / "data");
        std::vector<WriterCopy> remembered;
        if (c.firstRemembered) {
            remembered.push_back(WriterCopy{.copy = first, .settings = settings, .inode = 7, .readSha256 = "abc"});
            ASSERT_TRUE(record->remember(remembered.back()));
        }
        if (c.firstTaken) test::writeAll(first, "the user's own\n");
        test::FaultyFileSystem files;
        files.linkError = c.linkError;
        std::optional<std::vector<WriterCopy>> atTheName;
        files.afterLinking = [&](const fs::path&, const fs::path&) { atTheName = record->all().value(); };
        const auto identity = FileSystem::real().identify(settings).value();

        const auto kept = keepWriterCopy(files, settings, record, [&](const fs::path& name) {
            return WriterCopy::of(name, settings, identity, read);
        });

        if (!c.made) {
            EXPECT_FALSE(kept);
            EXPECT_EQ(record->all().value(), remembered) << "forgotten again";
            continue;
        }
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept.value().copy, dir / c.made);
        remembered.push_back(kept.value());
        ASSERT_TRUE(atTheName);
        EXPECT_EQ(*atTheName, remembered) << "known as the name stood";
        EXPECT_EQ(record->all().value(), remembered);
        if (c.firstTaken) {
            EXPECT_EQ(test::readAll(first), "the user's own\n");
        }
    }
}

}  // namespace
}  // namespace ostrel
