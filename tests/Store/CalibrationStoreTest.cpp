/*
 * Checks CalibrationStore and AutoPoolStore, which keep a calibration profile and a baseline pool
 * as JSON files in a support folder. They run over a FaultyFileSystem whose unreadable,
 * uncreatable and unremovable entries make chosen paths fail. Each test starts from a temp folder
 * where the support folder does not yet exist and drives save, load and clear. The checks cover
 * the returned values, the exact file text and modes, the names left in the folder, and what load
 * reports on standard error.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>

#include "FaultyFileSystem.hpp"
#include "Foundation/OstrelJSON.hpp"
#include "OddFiles.hpp"
#include "Store/CalibrationStore.hpp"
#include "TempDir.hpp"

namespace ostrel {
namespace {

using test::namesIn;
using test::readAll;
using test::writeAll;

// One fixed instant for every timestamp, so the saved text and the loaded values compare exactly.
const Instant at = OstrelJSON::parseDate("2025-03-07T12:58:29Z").value();

// Profiles differ only in their baseline, so a test can tell which save a load returns, such as 10
// before a save and 12 after it.
CalibrationProfile profile(double baselineNfDeg) {
    return CalibrationProfile{BaselineSource::explicit_, baselineNfDeg, -11.5, SlouchSample{31.25, at}, at, "default"};
}

std::vector<BaselineWindow> pool() {
    return {BaselineWindow{9.5, -12, "default", at}, BaselineWindow{10.25, -11, "default", addSeconds(at, 60)}};
}

class CalibrationStoreTest : public ::testing::Test {
protected:
    test::TempDir tmp;
    std::filesystem::path support = tmp / "OstrelPosture";
    test::FaultyFileSystem files;
    CalibrationStore calibration{support / "calibration.json", files};
    AutoPoolStore autoPool{support / "auto-baseline-pool.json", files};
};

TEST_F(CalibrationStoreTest, MissingFilesGiveNoProfileAndAnEmptyPool) {
    EXPECT_EQ(calibration.load(), std::nullopt);
    EXPECT_TRUE(autoPool.load().empty());
}

// Saving into a support folder that does not exist creates the folder with mode 0700 and the files
// with 0600, and leaves nothing else beside them. The second save replaces the first.
TEST_F(CalibrationStoreTest, SaveCreatesThePrivateFolderAndFileAndLoadReadsThemBack) {
    ASSERT_TRUE(calibration.save(profile(10)));
    ASSERT_TRUE(autoPool.save(pool()));
    EXPECT_EQ(calibration.load(), profile(10));
    EXPECT_EQ(autoPool.load(), pool());
    EXPECT_EQ(test::modeOf(support), 0700u);
    EXPECT_EQ(test::modeOf(support / "calibration.json"), 0600u);
    EXPECT_EQ(test::modeOf(support / "auto-baseline-pool.json"), 0600u);
    EXPECT_EQ(namesIn(support), (std::set<std::string>{"auto-baseline-pool.json", "calibration.json"}));

    ASSERT_TRUE(calibration.save(profile(12)));
    EXPECT_EQ(calibration.load(), profile(12));
}

// The exact text is compact, with keys sorted at every depth and 10 written as an integer. An
// empty pool is written as [] and reads back empty, just like a missing file.
TEST_F(CalibrationStoreTest, FilesHoldTheSharedCodersText) {
    ASSERT_TRUE(calibration.save(profile(10)));
    EXPECT_EQ(readAll(support / "calibration.json"),
              "{\"baseline_nf_deg\":10,\"baseline_torso_pitch_deg\":-11.5,\"calibrated_at\":\"2025-03-07T12:58:29Z\","
              "\"camera_id\":\"default\",\"slouch\":{\"captured_at\":\"2025-03-07T12:58:29Z\",\"nf_deg\":31.25},"
              "\"source\":\"explicit\"}");
    ASSERT_TRUE(autoPool.save({}));
    EXPECT_EQ(readAll(support / "auto-baseline-pool.json"), "[]");
    EXPECT_TRUE(autoPool.load().empty());
}

// Truncated JSON loads as nothing on both attempts, but each file is named on standard error only
// once. The broken files stay in place untouched, and a later save still replaces them.
TEST_F(CalibrationStoreTest, UndecodableFilesReadAsNothingStayAndAreNamedOnce) {
    std::filesystem::create_directories(support);
    const std::string badProfile = "{\"source\":\"explicit\",\"baseline_nf";
    const std::string badPool = "[{\"median_nf\":";
    writeAll(support / "calibration.json", badProfile);
    writeAll(support / "auto-baseline-pool.json", badPool);
    testing::internal::CaptureStderr();
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(calibration.load(), std::nullopt);
        EXPECT_TRUE(autoPool.load().empty());
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "OSTREL: ignoring " + (support / "calibration.json").string() + ": not decodable\n" +
                  "OSTREL: ignoring " + (support / "auto-baseline-pool.json").string() + ": not decodable\n");
    EXPECT_EQ(namesIn(support), (std::set<std::string>{"auto-baseline-pool.json", "calibration.json"}));
    EXPECT_EQ(readAll(support / "calibration.json"), badProfile);
    EXPECT_EQ(readAll(support / "auto-baseline-pool.json"), badPool);

    ASSERT_TRUE(calibration.save(profile(10)));
    EXPECT_EQ(calibration.load(), profile(10));
}

TEST_F(CalibrationStoreTest, AFileThatCanNeverBeReadIsNamedOnceOnStandardError) {
    test::HangGuard guard(60);
    std::filesystem::create_directories(support);
    const std::string good = profile(10).toJson().dump();
    // Each case on a path of its own: the line is said once per file and run.
    for (const auto& c : test::oddFileCases()) {
        SCOPED_TRACE(c.name);
        // One path per kind. placeOddFile returns false where a kind cannot be made on this
        // system, and that case is skipped.
        const auto path = support / ("odd-" + std::to_string(static_cast<int>(c.kind)) + ".json");
        if (!test::placeOddFile(c.kind, path, good, ReadLimit::smallFileBytes, tmp / "elsewhere")) continue;
        CalibrationStore store{path, files};
        testing::internal::CaptureStderr();
        const auto loaded = store.load();
        const auto again = store.load();
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(loaded.has_value(), c.readable);
        // A readable case must load and say nothing. An unreadable one must load nothing and, over
        // two loads, print exactly one line beginning with its path.
        if (c.readable) {
            EXPECT_EQ(said, "");
            continue;
        }
        EXPECT_EQ(said.rfind("OSTREL: ignoring " + path.string() + ": ", 0), 0u) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1);
    }
    testing::internal::CaptureStderr();
    // A folder at the file's own path gets a message of its own rather than a system error text.
    std::filesystem::create_directory(support / "calibration.json");
    EXPECT_EQ(calibration.load(), std::nullopt);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "OSTREL: ignoring " + (support / "calibration.json").string() + ": a folder where a file should be\n");
}

// A missing file stays silent. An injected read failure, reported with EIO's text, is named once
// over two loads and does not remove the file, which loads again once reads work.
TEST_F(CalibrationStoreTest, AFileThatIsThereButCannotBeReadIsNamedOnceWithItsError) {
    std::filesystem::create_directories(support);
    const std::filesystem::path path = support / "calibration.json";
    testing::internal::CaptureStderr();
    EXPECT_EQ(calibration.load(), std::nullopt);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "no file is a first launch";

    ASSERT_TRUE(calibration.save(profile(10)));
    files.unreadable.insert(path);
    testing::internal::CaptureStderr();
    EXPECT_EQ(calibration.load(), std::nullopt);
    EXPECT_EQ(calibration.load(), std::nullopt);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "OSTREL: ignoring " + path.string() + ": " + std::strerror(EIO) + "\n");
    files.unreadable.clear();
    EXPECT_EQ(calibration.load(), profile(10)) << "the file stays";
}

// A save goes through the kit's writer: whatever stands at the name a save once took for its temporary (the user's
// now) stays as it is, and what a writer that was killed left beside the same file goes.
TEST_F(CalibrationStoreTest, ASaveLeavesTheUsersFilesAtTheOldTemporaryNameAndTakesAKilledSavesLeftover) {
    const struct {
        const char* oldTemporary;
        std::function<Result<Unit, StoreError>()> save;
        std::function<bool()> loadsWhatWasSaved;
        const char* file;
    } cases[] = {
        {".tmp-calibration.json", [&] { return calibration.save(profile(10)); },
         [&] { return calibration.load() == profile(10); }, "calibration.json"},
        {".tmp-auto-pool.json", [&] { return autoPool.save(pool()); }, [&] { return autoPool.load() == pool(); },
         "auto-baseline-pool.json"},
    };
    std::filesystem::create_directories(support);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        writeAll(support / c.oldTemporary, "the user's own");
        const std::string leftover = std::string(".tmp-") + c.file + ".ostrel-k1LLed";
        writeAll(support / leftover, "half a sa");
        ASSERT_TRUE(c.save());
        EXPECT_TRUE(c.loadsWhatWasSaved()) << "the saved file is whole";
        EXPECT_EQ(readAll(support / c.oldTemporary), "the user's own");
        EXPECT_FALSE(std::filesystem::exists(support / leftover));
    }
    // Only the two saved files and the two user files remain, so neither save left a temporary of
    // its own.
    EXPECT_EQ(namesIn(support), (std::set<std::string>{".tmp-auto-pool.json", ".tmp-calibration.json",
                                                       "auto-baseline-pool.json", "calibration.json"}));
}

// With ENOSPC for every creation in the support folder, the save must fail as writeFailed and
// leave profile 10 loadable.
TEST_F(CalibrationStoreTest, FailedReplaceLeavesThePreviousFile) {
    ASSERT_TRUE(calibration.save(profile(10)));
    // A full disk: nothing of the save can be made.
    files.uncreatable[support] = ENOSPC;
    auto saved = calibration.save(profile(12));
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), StoreError::writeFailed());
    EXPECT_EQ(calibration.load(), profile(10));
}

// A regular file stands where the store's parent folder should be, so no folder can be made and
// the save reports writeFailed.
TEST_F(CalibrationStoreTest, SaveWhereNoFolderCanBeMadeFails) {
    std::filesystem::create_directories(support);
    writeAll(support / "not-a-folder", "x");
    AutoPoolStore blocked{support / "not-a-folder" / "auto-baseline-pool.json", files};
    auto saved = blocked.save(pool());
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), StoreError::writeFailed());
}

TEST_F(CalibrationStoreTest, ClearRemovesTheFileAndMayBeRepeated) {
    ASSERT_TRUE(calibration.save(profile(10)));
    ASSERT_TRUE(autoPool.save(pool()));
    // Clearing twice succeeds both times: a file that is already gone is not an error.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(calibration.clear());
        ASSERT_TRUE(autoPool.clear());
    }
    EXPECT_EQ(calibration.load(), std::nullopt);
    EXPECT_TRUE(autoPool.load().empty());

    ASSERT_TRUE(calibration.save(profile(10)));
    // A removal that fails is reported as writeFailed, and the file stays loadable.
    files.unremovable.insert(support / "calibration.json");
    auto cleared = calibration.clear();
    ASSERT_FALSE(cleared);
    EXPECT_EQ(cleared.error(), StoreError::writeFailed());
    EXPECT_EQ(calibration.load(), profile(10));
}

}  // namespace
}  // namespace ostrel
