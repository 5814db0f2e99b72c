#include "Foundation/SetAside.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "TempDir.hpp"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

TEST(SetAsideTest, TheLatestCopyIsTheOneSetAsideLast) {
    test::TempDir dir;
    const fs::path file = dir / "settings.ini";
    FileSystem& files = FileSystem::real();
    EXPECT_EQ(latestSetAsideCopy(files, file), std::nullopt);
    for (const char* text : {"first", "second", "third"}) {
        SCOPED_TRACE(text);
        test::writeAll(file, text);
        testing::internal::CaptureStderr();
        auto copy = setAside(files, file, "unreadable");
        testing::internal::GetCapturedStderr();
        ASSERT_TRUE(copy);
        EXPECT_EQ(latestSetAsideCopy(files, file), copy.value());
        EXPECT_EQ(test::readAll(copy.value()), text);
    }
    // An earlier copy removed by the user leaves the later ones to be found.
    fs::remove(dir / "settings.ini.corrupt");
    EXPECT_EQ(latestSetAsideCopy(files, file), dir / "settings.ini.corrupt-3");
}

TEST(SetAsideTest, OnlyNamesSetAsideFromTheFileCountAsItsCopies) {
    struct Case {
        const char* what;
        std::vector<std::string> names;
        std::optional<std::string> latest;
    };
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
        EXPECT_EQ(latest, c.latest ? std::optional(dir / *c.latest) : std::nullopt);
    }
    EXPECT_EQ(latestSetAsideCopy(FileSystem::real(), fs::path("/nonexistent-ostrel-folder/settings.ini")),
              std::nullopt);
}

}  // namespace
}  // namespace ostrel
