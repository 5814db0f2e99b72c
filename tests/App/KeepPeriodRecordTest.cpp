// The program's record of the keep period last found or chosen: its bytes, and what reads as no record.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "App/KeepPeriodRecord.hpp"
#include "TempDir.hpp"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

TEST(KeepPeriodRecordTest, KeepsEachFormInItsOwnBytesAndReadsItBack) {
    struct Case {
        KeepPeriodFound found;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {KeepPeriodFound::chosen(RetentionPolicy::forever), R"({"keep_period":"forever"})"},
        {KeepPeriodFound::chosen(RetentionPolicy::y1), R"({"keep_period":"y1"})"},
        {KeepPeriodFound::byDefault({2026, 2, 18}),
         R"({"keep_period":"default","settings_made_on":{"day":18,"month":2,"year":2026}})"},
    };
    const test::TempDir dir;
    // In a data folder not made yet, as at a first launch.
    KeepPeriodRecord record(dir / "OstrelPosture");
    EXPECT_EQ(record.last(), std::nullopt);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        ASSERT_TRUE(record.keep(c.found));
        EXPECT_EQ(test::readAll(dir / "OstrelPosture" / KeepPeriodRecord::fileName), c.bytes);
        EXPECT_EQ(test::modeOf(dir / "OstrelPosture" / KeepPeriodRecord::fileName), 0600u);
        EXPECT_EQ(record.last(), c.found);
    }
}

// A record that is not one this version wrote tells nothing: no earlier keep period is known.
TEST(KeepPeriodRecordTest, ARecordThatCannotBeReadAsOneIsNone) {
    const std::vector<std::string> texts = {
        "",
        "{\"keep_period\":\"forever\"",
        R"({"keep_period":"d60"})",
        R"({"keep_period":"default"})",
        R"({"keep_period":"default","settings_made_on":{"day":30,"month":2,"year":2026}})",
        R"({"keep_period":7})",
        R"(["forever"])",
    };
    const test::TempDir dir;
    const KeepPeriodRecord record(dir.path());
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        test::writeAll(dir / KeepPeriodRecord::fileName, text);
        EXPECT_EQ(record.last(), std::nullopt);
    }
    fs::remove(dir / KeepPeriodRecord::fileName);
    fs::create_directory(dir / KeepPeriodRecord::fileName);
    EXPECT_EQ(record.last(), std::nullopt) << "a folder in its place";
}

}  // namespace
}  // namespace ostrel
