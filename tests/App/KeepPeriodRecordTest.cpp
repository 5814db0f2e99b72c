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

// Each case keeps one held value and compares the file's whole text with the expected bytes. Every
// expected text lists its keys in alphabetical order with no spaces, and leaves out a key whose
// field is empty. Each keep replaces the file, so the fourth case, which has no floor after one
// that had it, also shows that an earlier record's keys do not linger.
TEST(KeepPeriodRecordTest, KeepsEachFormInItsOwnBytesAndReadsItBack) {
    // Whole milliseconds, as the record keeps them.
    const Instant since{std::chrono::milliseconds(1'767'225'600'250)};
    // Reaches the bytes only through byDefault, written as settings_made_at_ms.
    const Instant madeAt{std::chrono::milliseconds(1'771'372'800'500)};
    // Optional: the cases that leave it empty write no latest_clock_ms key at all.
    const Instant latest{std::chrono::milliseconds(1'767'225'900'750)};
    // Pairs a held value with the exact text its keep must write.
    struct Case {
        KeepPeriodHeld held;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {{.found = KeepPeriodFound::chosen(RetentionPolicy::forever), .floor = {}, .since = since,
          .chosenInProgram = false, .latestClock = {}},
         R"({"chosen_in_program":false,"keep_period":"forever","since_ms":1767225600250})"},
        {{.found = KeepPeriodFound::chosen(RetentionPolicy::y1), .floor = {}, .since = since, .chosenInProgram = true,
          .latestClock = {}},
         R"({"chosen_in_program":true,"keep_period":"y1","since_ms":1767225600250})"},
        {{.found = KeepPeriodFound::byDefault(madeAt), .floor = CivilDate{2026, 2, 18}, .since = since,
          .chosenInProgram = false, .latestClock = {}},
         R"({"chosen_in_program":false,"floor":{"day":18,"month":2,"year":2026},"keep_period":"default",)"
         R"("settings_made_at_ms":1771372800500,"since_ms":1767225600250})"},
        {{.found = KeepPeriodFound::chosen(RetentionPolicy::d30), .floor = {}, .since = since, .chosenInProgram = false,
          .latestClock = latest},
         R"({"chosen_in_program":false,"keep_period":"d30","latest_clock_ms":1767225900750,"since_ms":1767225600250})"},
        {{.found = KeepPeriodFound::byDefault(madeAt), .floor = CivilDate{2026, 2, 18}, .since = since,
          .chosenInProgram = true, .latestClock = latest},
         R"({"chosen_in_program":true,"floor":{"day":18,"month":2,"year":2026},"keep_period":"default",)"
         R"("latest_clock_ms":1767225900750,"settings_made_at_ms":1771372800500,"since_ms":1767225600250})"},
    };
    // The record points at a subfolder that does not exist yet, so the first keep has to make it
    // before writing.
    const test::TempDir dir;
    // In a data folder not made yet, as at a first launch.
    KeepPeriodRecord record(dir / "OstrelPosture");
    // With no file yet, last answers no record rather than failing.
    EXPECT_EQ(record.last(), std::nullopt);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        // Stops at the first failed write, since the checks below would otherwise read a missing
        // or stale file.
        ASSERT_TRUE(record.keep(c.held));
        EXPECT_EQ(test::readAll(dir / "OstrelPosture" / KeepPeriodRecord::fileName), c.bytes);
        // Owner read and write only, checked after every keep and not just the one that makes the
        // file.
        EXPECT_EQ(test::modeOf(dir / "OstrelPosture" / KeepPeriodRecord::fileName), 0600u);
        // Reading must give back exactly the value kept, so the written and read forms round-trip.
        EXPECT_EQ(record.last(), c.held);
    }
}

// A record an earlier version wrote says neither since when nor whether it was chosen: it counts as found now, and
// the default keeps its floor.
TEST(KeepPeriodRecordTest, ARecordOfTheOlderFormIsReadWithoutSince) {
    // Pairs a text in the older form with the held value it must read as.
    struct Case {
        std::string text;
        KeepPeriodHeld held;
    };
    // A chosen period reads with no since and as not chosen in the program. A default gives no
    // found value, and its settings_made_on date becomes the floor.
    const std::vector<Case> cases = {
        {R"({"keep_period":"d30"})",
         {.found = KeepPeriodFound::chosen(RetentionPolicy::d30), .floor = {}, .since = {}, .chosenInProgram = false,
          .latestClock = {}}},
        {R"({"keep_period":"default","settings_made_on":{"day":18,"month":2,"year":2026}})",
         {.found = {}, .floor = CivilDate{2026, 2, 18}, .since = {}, .chosenInProgram = false, .latestClock = {}}},
    };
    const test::TempDir dir;
    // One const record serves every case, so last reads whatever text is in the folder at each
    // call.
    const KeepPeriodRecord record(dir.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Each text overwrites the one before it in the same file.
        test::writeAll(dir / KeepPeriodRecord::fileName, c.text);
        EXPECT_EQ(record.last(), c.held);
    }
}

// A record that is not one this version wrote tells nothing: no earlier keep period is known.
TEST(KeepPeriodRecordTest, ARecordThatCannotBeReadAsOneIsNone) {
    // All of these read as no record: empty or cut-off text, an unknown period name, a default
    // with no date, a day its month does not have, a number or an array where a name or an object
    // belongs, a default in the newer form without settings_made_at_ms, a since_ms written as
    // 1e30, and fields of the wrong JSON type.
    const std::vector<std::string> texts = {
        "",
        "{\"keep_period\":\"forever\"",
        R"({"keep_period":"d60"})",
        R"({"keep_period":"default"})",
        R"({"keep_period":"default","settings_made_on":{"day":30,"month":2,"year":2026}})",
        R"({"keep_period":7})",
        R"(["forever"])",
        R"({"keep_period":"default","since_ms":1767225600000,"floor":{"day":18,"month":2,"year":2026}})",
        R"({"keep_period":"d30","since_ms":1e30})",
        R"({"keep_period":"d30","since_ms":"1767225600000"})",
        R"({"keep_period":"d30","since_ms":1767225600000,"chosen_in_program":"yes"})",
        R"({"keep_period":"d30","since_ms":1767225600000,"latest_clock_ms":"later"})",
    };
    const test::TempDir dir;
    const KeepPeriodRecord record(dir.path());
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        test::writeAll(dir / KeepPeriodRecord::fileName, text);
        // No case gives a partial record; any text it cannot take means nothing is known.
        EXPECT_EQ(record.last(), std::nullopt);
    }
    fs::remove(dir / KeepPeriodRecord::fileName);
    // A folder with the record's name stands where the file would be; reading it must still answer
    // no record.
    fs::create_directory(dir / KeepPeriodRecord::fileName);
    EXPECT_EQ(record.last(), std::nullopt) << "a folder in its place";
}

}  // namespace
}  // namespace ostrel
