/*
 * Tests writing and reading the MCP snapshot file, with each test using a fresh temporary support
 * folder. Writes go through writeMCPSnapshot or writeMCPDisabledMarker to the path from
 * mcpSnapshotPath. The tests then check the bytes, permissions, leftover files and error codes.
 * Reads go through loadSnapshot with an explicit "now", and they yield a snapshot only when the
 * file decodes and its updated_at is no more than ten seconds before that instant.
 * isDisabledMarkerText is checked on its own against raw text.
 */
#include "MCPShared/SnapshotFile.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "OddFiles.hpp"
#include "SnapshotExamples.hpp"
#include "TempDir.hpp"

namespace ostrel {
namespace {

namespace fs = std::filesystem;
using test::at;
using test::modeOf;
using test::monitoringExample;
using test::monitoringExampleText;
using test::readAll;
using test::TempDir;
using test::writeAll;

class SnapshotFileTest : public ::testing::Test {
protected:
    TempDir dir;
    // Declared after dir, so the temporary folder already exists when the target path is derived
    // from it.
    fs::path target = mcpSnapshotPath(dir.path());
};

TEST_F(SnapshotFileTest, FirstWriteCreatesThePrivateFolderAndFileWithTheEncodedBytes) {
    ASSERT_TRUE(writeMCPSnapshot(monitoringExample(), target));
    EXPECT_EQ(target, dir.path() / "mcp" / "snapshot.json");
    EXPECT_EQ(readAll(target), monitoringExampleText);
    EXPECT_EQ(modeOf(target), 0600u);
    EXPECT_EQ(modeOf(target.parent_path()), 0700u);
    // A successful write leaves nothing at the temporary name beside the target.
    EXPECT_FALSE(fs::exists(target.parent_path() / ".tmp-snapshot.json"));
}

TEST_F(SnapshotFileTest, AFileAtAFixedTemporaryNameNeitherDisturbsTheNextWriteNorIsTouched) {
    fs::create_directories(target.parent_path());
    // Stands in for an earlier write that was cut short; the next write must still succeed and
    // leave these bytes exactly as they are.
    writeAll(target.parent_path() / ".tmp-snapshot.json", "half a snaps");
    ASSERT_TRUE(writeMCPSnapshot(monitoringExample(), target));
    EXPECT_EQ(readAll(target), monitoringExampleText);
    EXPECT_EQ(readAll(target.parent_path() / ".tmp-snapshot.json"), "half a snaps");
}

TEST_F(SnapshotFileTest, UnencodableSnapshotFailsAndLeavesThePreviousFile) {
    // The marker gives the target known prior contents, so the test can show that the failed write
    // below leaves them alone.
    ASSERT_TRUE(writeMCPDisabledMarker(target));
    MCPSnapshot broken = monitoringExample();
    // NaN has no JSON form, so encoding fails before anything replaces the target.
    broken.current->confidence = NAN;
    auto written = writeMCPSnapshot(broken, target);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), StoreError::writeFailed());
    EXPECT_EQ(readAll(target), "{\"disabled\":true}");
}

TEST_F(SnapshotFileTest, FolderThatCannotBeCreatedFails) {
    // A regular file at the folder's place makes creating the mcp folder fail.
    writeAll(dir / "mcp", "a file where the folder should be");
    auto written = writeMCPSnapshot(monitoringExample(), target);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), StoreError::writeFailed());
}

TEST_F(SnapshotFileTest, ReaderAcceptsSnapshotsUpToTenSecondsOld) {
    ASSERT_TRUE(writeMCPSnapshot(monitoringExample(), target));
    // This is the example's updated_at, so each case's age is measured from it.
    Instant built = at("2026-03-02T14:05:09Z");
    struct Case {
        double ageS;
        bool fresh;
    };
    // 10.0 is the inclusive edge and 10.001 is just past it; a negative age, where the clock is
    // behind the snapshot, still counts as fresh.
    for (auto c : {Case{0, true}, Case{10.0, true}, Case{10.001, false}, Case{11, false}, Case{-5, true}}) {
        SCOPED_TRACE(c.ageS);
        auto loaded = loadSnapshot(target, addSeconds(built, c.ageS));
        EXPECT_EQ(loaded.has_value(), c.fresh);
        if (loaded) {
            EXPECT_EQ(*loaded, monitoringExample());
        }
    }
}

TEST_F(SnapshotFileTest, ReaderGivesNothingForMarkerEmptyMissingAndCutShortFiles) {
    // One second after the example's stamp, so each rejection below comes from the file's content
    // and not from its age.
    Instant now = at("2026-03-02T14:05:10Z");
    EXPECT_FALSE(loadSnapshot(target, now));
    fs::create_directories(target.parent_path());
    for (const std::string& text : {std::string("{\"disabled\":true}"), std::string(),
                                    monitoringExampleText.substr(0, monitoringExampleText.size() - 1)}) {
        SCOPED_TRACE(text);
        writeAll(target, text);
        EXPECT_FALSE(loadSnapshot(target, now));
    }
}

TEST_F(SnapshotFileTest, ASnapshotDatedBeyondWhatTheClockHoldsIsNotLive) {
    fs::create_directories(target.parent_path());
    std::string text = monitoringExampleText;
    auto stamp = text.find("\"updated_at\":\"2026-03-02T14:05:09Z\"");
    ASSERT_NE(stamp, std::string::npos);
    // Offset 14 skips the quoted key, the colon and the opening quote and lands on the four year
    // digits, so 2026 becomes 2611.
    writeAll(target, text.replace(stamp + 14, 4, "2611"));
    EXPECT_FALSE(loadSnapshot(target, at("2026-03-02T14:05:10Z")));
}

TEST_F(SnapshotFileTest, ReaderNeverBlocksAndNeverReadsWithoutBound) {
    test::HangGuard guard(60);
    fs::create_directories(target.parent_path());
    for (const auto& c : test::oddFileCases()) {
        SCOPED_TRACE(c.name);
        // Kinds that placeOddFile cannot set up here are skipped rather than counted.
        if (!test::placeOddFile(c.kind, target, monitoringExampleText, ReadLimit::recordBytes, dir / "elsewhere"))
            continue;
        auto loaded = loadSnapshot(target, at("2026-03-02T14:05:10Z"));
        EXPECT_EQ(loaded.has_value(), c.readable);
    }
}

TEST_F(SnapshotFileTest, ReaderAcceptsAPrettyPrintedSnapshotWithExtraMembers) {
    fs::create_directories(target.parent_path());
    auto pretty = OstrelJSON::parse(monitoringExampleText).value();
    // The reader must ignore an unknown member, and dump(2) adds indentation and line breaks that
    // the reader must also accept.
    pretty["added_later"] = {{"x", 1}};
    writeAll(target, pretty.dump(2));
    auto loaded = loadSnapshot(target, at("2026-03-02T14:05:12Z"));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, monitoringExample());
}

TEST(DisabledMarkerTextTest, OnlyTheExactMarkerInValidTextCounts) {
    struct Case {
        std::string text;
        bool marker;
    };
    // Only true counts and an extra member is accepted; a space after the colon or a trailing byte
    // that is not UTF-8 disqualifies the text, and empty text is no marker.
    for (const auto& c : {Case{"{\"disabled\":true}", true}, Case{"{\"a\":1,\"disabled\":true}", true},
                          Case{"{\"disabled\": true}", false}, Case{"{\"disabled\":false}", false},
                          Case{"{\"disabled\":true}\xff", false}, Case{"", false}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(isDisabledMarkerText(c.text), c.marker);
    }
}

}  // namespace
}  // namespace ostrel
