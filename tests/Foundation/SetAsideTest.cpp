/*
 * Checks setting a damaged file aside. `setAside` copies the file to a name with a `.corrupt`
 * suffix, and later copies get `-2`, `-3` and so on. `latestSetAsideCopy` lists the folder and
 * returns the copy with the highest number, or none. `parseSetAsideName` decides which names count
 * as copies and splits them into the original name and a copy number. A folder that cannot be
 * listed gives an error rather than no copy, shown through `FaultyFileSystem`.
 */
#include "Foundation/SetAside.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "FaultyFileSystem.hpp"
#include "TempDir.hpp"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

TEST(SetAsideTest, TheLatestCopyIsTheOneSetAsideLast) {
    test::TempDir dir;
    const fs::path file = dir / "settings.ini";
    FileSystem& files = FileSystem::real();
    // The result is a success holding an empty optional when no copy exists yet.
    EXPECT_EQ(latestSetAsideCopy(files, file).value(), std::nullopt);
    for (const char* text : {"first", "second", "third"}) {
        SCOPED_TRACE(text);
        test::writeAll(file, text);
        // Anything `setAside` writes to standard error is captured here and dropped just after.
        testing::internal::CaptureStderr();
        auto copy = setAside(files, file, "unreadable");
        testing::internal::GetCapturedStderr();
        ASSERT_TRUE(copy);
        // After each call, the copy just made is the latest one.
        EXPECT_EQ(latestSetAsideCopy(files, file).value(), copy.value());
        EXPECT_EQ(test::readAll(copy.value()), text);
    }
    // An earlier copy removed by the user leaves the later ones to be found.
    fs::remove(dir / "settings.ini.corrupt");
    // The three copies were `.corrupt`, `-2` and `-3`; with the bare one removed, `-3` is still
    // found as the latest.
    EXPECT_EQ(latestSetAsideCopy(files, file).value(), dir / "settings.ini.corrupt-3");
}

TEST(SetAsideTest, ASetAsideNameIsTheSuffixOrTheSuffixAndACopyNumberFromTwoWithoutLeadingZeros) {
    // The largest int is a valid copy number, and the value one past it is refused.
    const std::string largest = std::to_string(std::numeric_limits<int>::max());
    const std::string pastInt = std::to_string(std::int64_t{std::numeric_limits<int>::max()} + 1);
    struct Case {
        std::string name;
        std::optional<SetAsideName> parsed;
    };
    // Copy 1 is written only as the bare suffix, so `-1` is refused. Zero, leading zeros, signs,
    // an empty number and trailing characters are refused too. Only the last `.corrupt` counts, so
    // `a.corrupt-2.corrupt` is the first copy of `a.corrupt-2`.
    const std::vector<Case> cases = {
        {"day.json.corrupt", SetAsideName{.original = "day.json", .copy = 1}},
        {"day.json.corrupt-2", SetAsideName{.original = "day.json", .copy = 2}},
        {"day.json.corrupt-10", SetAsideName{.original = "day.json", .copy = 10}},
        {"day.json.corrupt-" + largest, SetAsideName{.original = "day.json", .copy = std::numeric_limits<int>::max()}},
        {"a.corrupt-2.corrupt", SetAsideName{.original = "a.corrupt-2", .copy = 1}},
        {"day.json.corrupt-1", std::nullopt},
        {"day.json.corrupt-02", std::nullopt},
        {"day.json.corrupt-0", std::nullopt},
        {"day.json.corrupt-", std::nullopt},
        {"day.json.corrupt-x", std::nullopt},
        {"day.json.corrupt-3x", std::nullopt},
        {"day.json.corrupt-+3", std::nullopt},
        {"day.json.corrupt--4", std::nullopt},
        {"day.json.corrupt-" + pastInt, std::nullopt},
        {"day.json.corrupt-99999999999999999999999999", std::nullopt},
        {"day.json.corrupted", std::nullopt},
        {"day.json", std::nullopt},
        {"notes-2", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parseSetAsideName(c.name), c.parsed) << c.name;
}

TEST(SetAsideTest, OnlyNamesSetAsideFromTheFileCountAsItsCopies) {
    struct Case {
        const char* what;
        std::vector<std::string> names;
        std::optional<std::string> latest;
    };
    // Numbers compare by value, so 10 beats 9. A copy name must start with the file's exact name,
    // so `xsettings.ini` and `settings.ini.bak` copies do not count.
    const std::vector<Case> cases = {
        {"numbers compare as numbers",
         {"settings.ini.corrupt-9", "settings.ini.corrupt-10"},
         "settings.ini.corrupt-10"},
        {"the bare suffix is the first copy", {"settings.ini.corrupt"}, "settings.ini.corrupt"},
        {"another file's copies",
         {"settings.ini.bak.corrupt", "other.ini.corrupt-4", "xsettings.ini.corrupt-5"},
         std::nullopt},
        {"names no set-aside makes",
         {"settings.ini.corrupt-1", "settings.ini.corrupt-02", "settings.ini.corrupt-", "settings.ini.corrupt-3x",
          "settings.ini.corrupt--4", "settings.ini.corrupt.old"},
         std::nullopt},
        {"the file itself and its neighbours", {"settings.ini", ".tmp-settings.ini"}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        for (const std::string& name : c.names) test::writeAll(dir / name, name);
        const auto latest = latestSetAsideCopy(FileSystem::real(), dir / "settings.ini");
        EXPECT_EQ(latest.value(), c.latest ? std::optional(dir / *c.latest) : std::nullopt);
    }
    // A folder that does not exist is a success with no copy, unlike the unlistable folder below.
    EXPECT_EQ(latestSetAsideCopy(FileSystem::real(), fs::path("/nonexistent-ostrel-folder/settings.ini")).value(),
              std::nullopt);
}

TEST(SetAsideTest, AFolderThatCannotBeListedMayHoldACopy) {
    test::TempDir dir;
    test::writeAll(dir / "settings.ini.corrupt", "old");
    test::FaultyFileSystem files;
    // A copy really exists here, so a listing failure must come back as an EACCES error, not as
    // "no copy".
    files.unlistable.insert(dir.path());
    const auto latest = latestSetAsideCopy(files, dir / "settings.ini");
    ASSERT_FALSE(latest.ok());
    EXPECT_EQ(latest.error().code, EACCES);
}

}  // namespace
}  // namespace ostrel
