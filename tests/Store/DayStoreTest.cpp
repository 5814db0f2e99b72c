/*
 * Tests the store that keeps one JSON file per day, run over a file system that can inject faults
 * so that unreadable files, refused renames and links, failing lstat and unremovable files can be
 * staged in each test. Each test gets its own fixture: a temporary tree, a calibration store on
 * the same file system, and a DayStore over the days folder, so no state carries between tests.
 * Files are placed directly with writeAll, as another writer would leave them. Save, load, recent,
 * retention, deleteAll and export are then checked by their return values and by the bytes and
 * names left on disk. Stderr is captured where the store's one-line messages are asserted.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <iterator>
#include <limits>
#include <vector>

#include "FaultyFileSystem.hpp"
#include "Foundation/Calendar.hpp"
#include "Foundation/OstrelJSON.hpp"
#include "GeneratedDays.hpp"
#include "OddFiles.hpp"
#include "Store/DayStore.hpp"
#include "TempDir.hpp"

namespace ostrel {
namespace {

using test::namesIn;
using test::readAll;
using test::writeAll;

// Builds a fresh ledger with a chosen revision; monitoredSeconds grows with rev (rev 3 gives 180),
// so ledgers of different revisions also differ in content.
DayLedger ledgerFor(DayKey key, int rev) {
    DayLedger ledger = DayLedger::fresh("device-1", key, FatigueState::zero(key));
    ledger.rev = rev;
    ledger.monitoredSeconds = 60 * rev;
    return ledger;
}

// Bytes of a ledger as a day file holds them; the tests rely on encode succeeding for every ledger
// passed here.
std::string encoded(const DayLedger& ledger) {
    return ledger.encode().value();
}

// Members are initialised in declaration order, so tmp, support and days exist as paths before
// files, calibration and store are built on them.
class DayStoreTest : public ::testing::Test {
protected:
    // Path the store uses for a day, taken from DayStore::fileName so the tests follow its naming
    // (march7 gives days/2025-03-07.json).
    std::filesystem::path dayPath(const DayKey& key) const { return days / DayStore::fileName(key); }
    // Puts a stored ledger in place as another writer would have left it.
    void storeFile(const DayLedger& ledger) {
        std::filesystem::create_directories(days);
        writeAll(dayPath(ledger.date), encoded(ledger));
    }
    // Reads the revision straight from disk, bypassing the store, so assertions see what was
    // written rather than what save returned.
    int storedRev(const DayKey& key) { return DayLedger::decode(readAll(dayPath(key))).value().rev; }

    test::TempDir tmp;
    std::filesystem::path support = tmp / "OstrelPosture";
    std::filesystem::path days = support / "days";
    // Shared by calibration and store; tests set its unreadable, unremovable and uninspectable
    // entries and its errno fields to stage failures.
    test::FaultyFileSystem files;
    CalibrationStore calibration{support / "calibration.json", files};
    // Store under test; its days folder does not exist until something writes there, which the
    // recent and retention tests rely on.
    DayStore store{days, calibration, files};
    DayKey march7{2025, 3, 7};
};

TEST_F(DayStoreTest, SaveRaisesTheRevisionAndLoadReadsItBack) {
    // A day with no file loads as success holding nullopt, not as an error.
    EXPECT_EQ(store.load(march7).value(), std::nullopt);

    auto first = store.save(ledgerFor(march7, 0));
    ASSERT_TRUE(first);
    // Save returns the ledger with rev one above the one passed: 0 becomes 1.
    EXPECT_EQ(first.value().rev, 1);
    EXPECT_EQ(storedRev(march7), 1);
    // Saving the returned ledger is the normal loop: its rev equals the stored rev, so it is
    // accepted and raised to 2.
    auto second = store.save(first.value());
    ASSERT_TRUE(second);
    EXPECT_EQ(second.value().rev, 2);

    auto loaded = store.load(march7);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded.value(), second.value());
    // No temporary or set-aside file is left after two saves.
    EXPECT_EQ(namesIn(days), std::set<std::string>{"2025-03-07.json"});
    // Owner-only modes are expected on the day file (0600) and on both folders (0700) the store
    // created.
    EXPECT_EQ(test::modeOf(dayPath(march7)), 0600u);
    EXPECT_EQ(test::modeOf(days), 0700u);
    EXPECT_EQ(test::modeOf(support), 0700u);
}

TEST_F(DayStoreTest, LowerRevisionNeverOverwritesStoredData) {
    struct Case {
        int storedRev;
        int savedRev;
        bool accepted;
    };
    // A save is accepted when its rev is at least the stored rev: stored 5 with saved 3, and
    // stored 4 with saved 0, are refused; 3 with 3 and 2 with 7 are accepted, the latter storing
    // 8.
    for (const Case& c : {Case{5, 3, false}, Case{3, 3, true}, Case{4, 0, false}, Case{2, 7, true}}) {
        SCOPED_TRACE(testing::Message() << "stored " << c.storedRev << ", saved " << c.savedRev);
        storeFile(ledgerFor(march7, c.storedRev));
        // Refused cases are tried twice, showing a refusal leaves nothing behind that would let a
        // repeat through.
        for (int attempt = 0; attempt < 2 && !c.accepted; ++attempt) {
            auto saved = store.save(ledgerFor(march7, c.savedRev));
            ASSERT_FALSE(saved);
            // A stale revision is reported as corrupted(true), and the stored file is untouched.
            EXPECT_EQ(saved.error(), StoreError::corrupted(true));
            EXPECT_EQ(storedRev(march7), c.storedRev);
        }
        if (c.accepted) {
            auto saved = store.save(ledgerFor(march7, c.savedRev));
            ASSERT_TRUE(saved);
            // An accepted save stores savedRev + 1, for example 3 becomes 4.
            EXPECT_EQ(storedRev(march7), c.savedRev + 1);
        }
    }
}

TEST_F(DayStoreTest, UndecodableFileIsSetAsideAndReported) {
    storeFile(ledgerFor(march7, 1));
    // Overwrites the good file with truncated JSON, so load meets bytes it cannot decode.
    writeAll(dayPath(march7), "{\"rev\": 4, truncated");
    // The plain .corrupt name is already taken, so the new copy must go to the next numbered name,
    // -2.
    writeAll(days / "2025-03-07.json.corrupt", "an older set-aside copy");

    testing::internal::CaptureStderr();
    auto first = store.load(march7);
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_FALSE(first);
    // Undecodable content is corrupted(false), as against corrupted(true) for a stale revision.
    EXPECT_EQ(first.error(), StoreError::corrupted(false));
    EXPECT_EQ(said, "OSTREL: set aside " + dayPath(march7).string() + " as 2025-03-07.json.corrupt-2 (not a day file)\n");
    EXPECT_EQ(readAll(days / "2025-03-07.json.corrupt"), "an older set-aside copy");
    EXPECT_EQ(readAll(days / "2025-03-07.json.corrupt-2"), "{\"rev\": 4, truncated");
    // After the move the day has no file, so a second load finds nothing rather than failing
    // again.
    EXPECT_EQ(store.load(march7).value(), std::nullopt);

    auto saved = store.save(ledgerFor(march7, 2));
    ASSERT_TRUE(saved);
    // Rev 2 saved onto the emptied day is stored as 3, as with any save.
    EXPECT_EQ(storedRev(march7), 3);
}

TEST_F(DayStoreTest, EveryBadFileOfOneDayKeepsASetAsideCopyOfItsOwn) {
    std::filesystem::create_directories(days);
    // Each bad file is followed by a save of rev 0; each is set aside under the next free name
    // (.corrupt, -2, -3), and none replaces another.
    for (const char* bad : {"first bad", "second bad", "third bad"}) {
        writeAll(dayPath(march7), bad);
        ASSERT_TRUE(store.save(ledgerFor(march7, 0)));
    }
    EXPECT_EQ(readAll(days / "2025-03-07.json.corrupt"), "first bad");
    EXPECT_EQ(readAll(days / "2025-03-07.json.corrupt-2"), "second bad");
    EXPECT_EQ(readAll(days / "2025-03-07.json.corrupt-3"), "third bad");
    // Every save started from an empty day, so the last stored rev is 1.
    EXPECT_EQ(storedRev(march7), 1);
}

TEST_F(DayStoreTest, SetAsideNamesAreTheCorruptSuffixAndItsNumberedCopies) {
    // Accepted names are .corrupt alone or followed by a dash and one or more digits; an empty or
    // non-numeric suffix, the day file itself, .corrupted and unrelated names are rejected.
    const std::pair<const char*, bool> cases[] = {
        {"2025-03-07.json.corrupt", true},   {"2025-03-07.json.corrupt-2", true},
        {"2025-03-07.json.corrupt-17", true}, {"2025-03-07.json.corrupt-", false},
        {"2025-03-07.json.corrupt-x", false}, {"2025-03-07.json", false},
        {"2025-03-07.json.corrupted", false}, {"notes-2", false},
    };
    for (const auto& [name, setAside] : cases) EXPECT_EQ(DayStore::isSetAsideName(name), setAside) << name;
}

TEST_F(DayStoreTest, SaveOverAnUndecodableFileSetsItAsideFirst) {
    storeFile(ledgerFor(march7, 1));
    writeAll(dayPath(march7), "not json");
    // The undecodable file yields no revision to compare, so it is set aside and rev 0 is stored
    // as 1, even though a rev 1 file had been there before it was overwritten.
    ASSERT_TRUE(store.save(ledgerFor(march7, 0)));
    EXPECT_EQ(storedRev(march7), 1);
    EXPECT_EQ(readAll(days / "2025-03-07.json.corrupt"), "not json");
}

TEST_F(DayStoreTest, UnreadableDayFileIsNeverOverwrittenAndItsFailedSavesAreReportedOnce) {
    storeFile(ledgerFor(march7, 9));
    const std::string before = readAll(dayPath(march7));
    // Reads of the day file now fail while its bytes stay on disk.
    files.unreadable.insert(dayPath(march7));
    std::vector<OstError> reported;
    // Collects each failure the store reports, so the count shows reports are not repeated.
    store.setSaveFailureReporter([&](const OstError& error) { reported.push_back(error); });

    auto loaded = store.load(march7);
    ASSERT_FALSE(loaded);
    // A read failure is readFailed, not corrupted: the file is not judged bad, so it is not set
    // aside.
    EXPECT_EQ(loaded.error(), StoreError::readFailed());

    testing::internal::CaptureStderr();
    // Three saves, as a caller saving every minute would make; each fails with writeFailed, but
    // the message and the reporter call are each expected once for the same day and reason.
    for (int minute = 0; minute < 3; ++minute) {
        auto saved = store.save(ledgerFor(march7, 0));
        ASSERT_FALSE(saved);
        EXPECT_EQ(saved.error(), StoreError::writeFailed());
    }
    const std::string said = testing::internal::GetCapturedStderr();
    // The unreadable file is kept byte for byte, and no set-aside copy appears.
    EXPECT_EQ(readAll(dayPath(march7)), before);
    EXPECT_EQ(namesIn(days), std::set<std::string>{"2025-03-07.json"});
    EXPECT_EQ(said, "OSTREL: day 2025-03-07 not saved: its file cannot be read now and is kept (" +
                        dayPath(march7).string() + ")\n");
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].code, "OST-STO101");
    EXPECT_EQ(reported[0].domain, OstErrorDomain::sto);

    // Another reason, or another day, is reported on its own.
    files.unreadable.clear();
    // With reads allowed again, the stored rev 9 outranks rev 0, so these saves fail for another
    // reason; that reason is reported once, as OST-STO103, and not again on the repeat.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(store.save(ledgerFor(march7, 0)));
    EXPECT_FALSE(store.save(ledgerFor(march7, 0)));
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(reported[1].code, "OST-STO103");
}

TEST_F(DayStoreTest, WhereTheNoReplaceRenameIsRefusedADayFileIsSetAsideByALinkOrByItsOneWriterOrElseKept) {
    // Kinds of content that must be set aside, each with the reason text the store prints for it.
    struct Content {
        const char* name;
        std::string text;
        const char* why;
    };
    // Each case stages the errno of the no-replace rename, of the link, and of lstat on the
    // earlier copy's name, plus whether this process is the folder's only writer.
    struct Case {
        int renameError;
        int linkError;
        FolderWriters writers;
        int lstatError;           // of the earlier copy's name, when set
        const char* keptBecause;  // the error text of a file kept, nullptr when it is set aside
    };
    constexpr auto many = FolderWriters::many;
    constexpr auto one = FolderWriters::thisProcessOnly;
    // The oversized content is one byte past ReadLimit::recordBytes, so its reason is size, not
    // parse failure.
    const Content contents[] = {
        {"undecodable", "{\"rev\": 4, truncated", "not a day file"},
        {"oversized", std::string(ReadLimit::recordBytes + 1, 'x'), "larger than the read limit"},
    };
    // A rename refused with EINVAL, ENOSYS or EOPNOTSUPP turns to a link. A link refused with
    // EPERM or EOPNOTSUPP turns, only for a one-writer folder, to a plain rename onto a free name.
    // Any other errno, or a name lstat fails on, keeps the file.
    const Case cases[] = {
        {EINVAL, 0, many, 0, nullptr},
        {ENOSYS, 0, many, 0, nullptr},
        {EINVAL, EPERM, many, 0, "Operation not permitted"},
        {ENOSYS, EOPNOTSUPP, many, 0, "Operation not supported"},
        // The one writer of the folder renames to a free name where neither way is offered.
        {EINVAL, EPERM, one, 0, nullptr},
        {EOPNOTSUPP, EOPNOTSUPP, one, 0, nullptr},
        {EINVAL, EIO, one, 0, "Input/output error"},  // a link that failed, not one refused
        {EACCES, 0, one, 0, "Permission denied"},     // only a refused flag turns to the link
        // A name lstat cannot look at is not free: the earlier copy is never renamed over.
        {EINVAL, EPERM, one, EIO, "Input/output error"},
        {EOPNOTSUPP, EOPNOTSUPP, one, ESTALE, "Stale file handle"},
        {EINVAL, EPERM, one, EINTR, "Interrupted system call"},
    };
    std::filesystem::create_directories(days);
    for (const auto& content : contents) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << content.name << ", rename errno " << c.renameError << ", link errno "
                                            << c.linkError << (c.writers == one ? ", one writer" : "")
                                            << ", lstat errno " << c.lstatError);
            // Clears the folder so each case starts from just the older copy and the bad day file.
            for (const auto& name : namesIn(days)) std::filesystem::remove(days / name);
            writeAll(days / "2025-03-07.json.corrupt", "an older set-aside copy");
            writeAll(dayPath(march7), content.text);
            files.renameNoReplaceError = c.renameError;
            files.linkError = c.linkError;
            // Reset each case so an lstat error from one case does not carry into the next.
            files.uninspectable.clear();
            if (c.lstatError != 0) files.uninspectable[days / "2025-03-07.json.corrupt"] = c.lstatError;
            // A new store for each case, so the report of a repeated failure and the folder-writer
            // setting start clean.
            DayStore fresh{days, calibration, files};
            fresh.setFolderWriters(c.writers);
            std::vector<OstError> reported;
            fresh.setSaveFailureReporter([&](const OstError& error) { reported.push_back(error); });

            testing::internal::CaptureStderr();
            auto saved = fresh.save(ledgerFor(march7, 0));
            const std::string said = testing::internal::GetCapturedStderr();

            // In every case the earlier .corrupt copy survives: nothing is renamed over it.
            EXPECT_EQ(readAll(days / "2025-03-07.json.corrupt"), "an older set-aside copy");
            if (!c.keptBecause) {
                ASSERT_TRUE(saved);
                // Set aside: the fresh ledger is stored as rev 1, the bad bytes move to corrupt-2,
                // and nothing is reported.
                EXPECT_EQ(storedRev(march7), 1);
                EXPECT_EQ(readAll(days / "2025-03-07.json.corrupt-2"), content.text);
                EXPECT_EQ(said, "OSTREL: set aside " + dayPath(march7).string() + " as 2025-03-07.json.corrupt-2 (" +
                                    content.why + ")\n");
                EXPECT_TRUE(reported.empty());
                continue;
            }
            // Kept: save fails, the bad file stays in place, no new names appear, and the message
            // carries the strerror text of the failing errno.
            ASSERT_FALSE(saved);
            EXPECT_EQ(saved.error(), StoreError::writeFailed());
            EXPECT_EQ(readAll(dayPath(march7)), content.text);
            EXPECT_EQ(namesIn(days), (std::set<std::string>{"2025-03-07.json", "2025-03-07.json.corrupt"}));
            EXPECT_EQ(said, std::string("OSTREL: day 2025-03-07 not saved: its file is ") + content.why +
                                " and cannot be set aside (" + c.keptBecause + "), so it is kept (" +
                                dayPath(march7).string() + ")\n");
            ASSERT_EQ(reported.size(), 1u);
            EXPECT_EQ(reported[0].code, "OST-STO101");
        }
    }
}

TEST_F(DayStoreTest, LedgerThatCannotBeEncodedIsNotWritten) {
    storeFile(ledgerFor(march7, 1));
    DayLedger bad = ledgerFor(march7, 1);
    // NaN cannot be encoded, so save fails with writeFailed before touching disk: rev 1 stays and
    // no temporary file is left.
    bad.fatigue.fatigue = std::numeric_limits<double>::quiet_NaN();
    auto saved = store.save(bad);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), StoreError::writeFailed());
    EXPECT_EQ(storedRev(march7), 1);
    EXPECT_EQ(namesIn(days), std::set<std::string>{"2025-03-07.json"});
}

TEST_F(DayStoreTest, RecentListsNewestDaysFirstAndSkipsWhatItCannotUse) {
    // With no days folder yet, recent returns an empty list rather than failing.
    EXPECT_TRUE(store.recent(5).empty()) << "no folder yet";
    DayKey jan31{2025, 1, 31}, feb1{2025, 2, 1}, dec31{2024, 12, 31};
    for (auto key : {jan31, feb1, dec31}) storeFile(ledgerFor(key, 1));
    // Files that look like days but are not day files.
    writeAll(days / ".tmp-2025-03-01.json", encoded(ledgerFor({2025, 3, 1}, 1)));
    writeAll(days / "2025-03-02.json.corrupt", encoded(ledgerFor({2025, 3, 2}, 1)));
    writeAll(days / "notes.json", encoded(ledgerFor({2025, 3, 3}, 1)));

    auto dates = [](const std::vector<DayLedger>& ledgers) {
        std::vector<DayKey> keys;
        for (const auto& l : ledgers) keys.push_back(l.date);
        return keys;
    };
    // Newest first across a year boundary: 2025-02-01, then 2025-01-31, then 2024-12-31; a count
    // of 2 stops after the second.
    EXPECT_EQ(dates(store.recent(2)), (std::vector<DayKey>{feb1, jan31}));
    EXPECT_EQ(dates(store.recent(10)), (std::vector<DayKey>{feb1, jan31, dec31}));
    EXPECT_TRUE(store.recent(0).empty());

    // Corrupting the newest day drops it from the list, and reading it sets it aside, so recent(2)
    // reaches back to dec31.
    writeAll(dayPath(feb1), "garbage");
    EXPECT_EQ(dates(store.recent(2)), (std::vector<DayKey>{jan31, dec31}));
    EXPECT_TRUE(std::filesystem::exists(days / "2025-02-01.json.corrupt"));
}

TEST_F(DayStoreTest, FileNamesTurnBackIntoDays) {
    struct Case {
        const char* name;
        std::optional<DayKey> key;
    };
    // Parsing is loose on digits and separators: single-digit fields, a leading plus and a doubled
    // dash still give 2025-03-07, and month 13 day 40 is accepted unchecked; a temp prefix,
    // missing or extra fields, a non-digit or an eleven-digit year give nullopt.
    const Case cases[] = {
        {"2025-03-07.json", DayKey{2025, 3, 7}},
        {"2025-3-7.json", DayKey{2025, 3, 7}},
        {"+2025-03-07.json", DayKey{2025, 3, 7}},
        {"2025--03-07.json", DayKey{2025, 3, 7}},
        {"2025-13-40.json", DayKey{2025, 13, 40}},
        {".tmp-2025-03-07.json", std::nullopt},
        {"notes.json", std::nullopt},
        {"2025-03.json", std::nullopt},
        {"2025-03-07-01.json", std::nullopt},
        {"2025-03-0x.json", std::nullopt},
        {"99999999999-01-01.json", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DayStore::dayKey(c.name), c.key);
    }
    // fileName pads month and day to two digits.
    EXPECT_EQ(DayStore::fileName({2025, 3, 7}), "2025-03-07.json");
}

TEST_F(DayStoreTest, RetentionRemovesExactlyTheDaysPastThePolicy) {
    for (auto key : {DayKey{2025, 2, 28}, DayKey{2025, 3, 1}, DayKey{2025, 3, 2}, DayKey{2025, 3, 31}})
        storeFile(ledgerFor(key, 1));
    // Non-day names, including one whose date does not exist, are never removed by retention.
    writeAll(days / ".tmp-2024-01-01.json", "x");
    writeAll(days / "2024-01-01.json.corrupt", "x");
    writeAll(days / "2024-02-30.json", "not a real day");
    const Instant now = OstrelJSON::parseDate("2025-03-31T12:00:00Z").value();

    auto kept = store.applyRetention(RetentionPolicy::forever, now);
    ASSERT_TRUE(kept);
    // forever removes nothing.
    EXPECT_EQ(kept.value().removed, 0);

    // The cutoff is 2025-03-01T12:00:00Z: the days that begin (UTC midnight) before it go.
    auto removed = store.applyRetention(RetentionPolicy::d30, now);
    ASSERT_TRUE(removed);
    // 2025-02-28 and 2025-03-01 go; 03-01 goes because its midnight is before the noon cutoff,
    // while 03-02 stays.
    EXPECT_EQ(removed.value().removed, 2);
    EXPECT_EQ(namesIn(days), (std::set<std::string>{".tmp-2024-01-01.json", "2024-01-01.json.corrupt",
                                                    "2024-02-30.json", "2025-03-02.json", "2025-03-31.json"}));

    // A year back from noon is 2024-03-31T12:00:00Z: that day's midnight lies before it, the next day's not.
    storeFile(ledgerFor({2024, 3, 31}, 1));
    storeFile(ledgerFor({2024, 4, 1}, 1));
    // Of the two added days only 2024-03-31 goes under y1; the days left by the d30 pass are
    // inside a year.
    auto year = store.applyRetention(RetentionPolicy::y1, now);
    ASSERT_TRUE(year);
    EXPECT_EQ(year.value().removed, 1);
    EXPECT_TRUE(std::filesystem::exists(dayPath({2024, 4, 1})));
}

// A floor keeps the days before its date, past the policy's span or not; its own day is not before it. Asked first,
// the store names just the days the pass then removes, and removes none of them.
TEST_F(DayStoreTest, RetentionHoldsBackTheDaysBeforeTheFloor) {
    const Instant now = OstrelJSON::parseDate("2025-03-31T12:00:00Z").value();
    struct Case {
        CivilDate floor;
        std::set<std::string> left;
        DayStore::Pruned pruned;
    };
    // With the d30 cutoff at 2025-03-01 noon, 01-14, 01-15 and 02-01 are past the policy. A floor
    // of 01-15 holds back only 01-14, a floor of 2024-12-01 holds back none, and a floor of 03-30
    // holds back all three. heldBack counts the days that would otherwise have gone.
    const std::vector<Case> cases = {
        {{2025, 1, 15}, {"2025-01-14.json", "2025-03-02.json"}, {.removed = 2, .heldBack = 1}},
        {{2024, 12, 1}, {"2025-03-02.json"}, {.removed = 3, .heldBack = 0}},
        {{2025, 3, 30}, {"2025-01-14.json", "2025-01-15.json", "2025-02-01.json", "2025-03-02.json"},
         {.removed = 0, .heldBack = 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(DayKey::from(c.floor).text());
        // Resets the folder so each case sees the same four days.
        std::filesystem::remove_all(days);
        for (auto key : {DayKey{2025, 1, 14}, DayKey{2025, 1, 15}, DayKey{2025, 2, 1}, DayKey{2025, 3, 2}})
            storeFile(ledgerFor(key, 1));
        const std::set<std::string> stored = namesIn(days);
        // The dry run with the same floor leaves the folder as it was; its list is compared below
        // with what the real pass removed.
        const auto would = store.daysRetentionWouldRemove(RetentionPolicy::d30, now, c.floor);
        ASSERT_TRUE(would);
        EXPECT_EQ(namesIn(days), stored);
        auto pruned = store.applyRetention(RetentionPolicy::d30, now, {.keepBefore = c.floor, .goOn = {}});
        ASSERT_TRUE(pruned);
        EXPECT_EQ(pruned.value(), c.pruned);
        EXPECT_EQ(namesIn(days), c.left);
        std::set<std::string> removed;
        for (const DayKey& key : would.value()) removed.insert(DayStore::fileName(key));
        std::set<std::string> gone;
        // gone is stored minus left; std::set keeps both sorted, as set_difference requires.
        std::set_difference(stored.begin(), stored.end(), c.left.begin(), c.left.end(),
                            std::inserter(gone, gone.end()));
        EXPECT_EQ(removed, gone);
    }
}

// Told to stop, the walk ends before its next removal: what it removed stands, the rest stays.
TEST_F(DayStoreTest, RetentionStopsBeforeTheNextRemovalWhenToldTo) {
    for (auto key : {DayKey{2025, 1, 14}, DayKey{2025, 1, 15}, DayKey{2025, 2, 1}}) storeFile(ledgerFor(key, 1));
    int asked = 0;
    auto pruned = store.applyRetention(RetentionPolicy::d30, OstrelJSON::parseDate("2025-03-31T12:00:00Z").value(),
                                       {.keepBefore = std::nullopt, .goOn = [&] { return ++asked == 1; }});
    ASSERT_TRUE(pruned);
    EXPECT_EQ(pruned.value(), (DayStore::Pruned{.removed = 1, .heldBack = 0, .stopped = true}));
    // goOn was asked twice: before the first removal (go on) and before the second (stop), so one
    // day went, two remain, and stopped is set.
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(namesIn(days).size(), 2u);
}

TEST_F(DayStoreTest, RetentionKeepsFilesNamedForDaysTheClockCannotHold) {
    // An Instant holds 1677-09-21T00:12:44Z to 2262-04-11T23:47:16Z; a name outside is no real date.
    const std::vector<std::string> beyond = {"1500-01-01.json", "1677-09-21.json", "2262-04-12.json", "2300-01-01.json",
                                             "67506-01-01.json"};
    std::filesystem::create_directories(days);
    // Placeholder files named for dates outside the Instant range.
    for (const auto& name : beyond) writeAll(days / name, "{}");
    storeFile(ledgerFor({1677, 9, 22}, 1));
    storeFile(ledgerFor({2262, 4, 11}, 1));
    // Of these three real days only 1677-09-22 is before the d30 cutoff and is removed; 2262-04-11
    // and 2100-01-01 are after it.
    storeFile(ledgerFor({2100, 1, 1}, 1));

    auto removed = store.applyRetention(RetentionPolicy::d30, OstrelJSON::parseDate("2025-03-31T12:00:00Z").value());
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed.value().removed, 1);
    std::set<std::string> expected(beyond.begin(), beyond.end());
    expected.insert({"2262-04-11.json", "2100-01-01.json"});
    EXPECT_EQ(namesIn(days), expected);
}

TEST_F(DayStoreTest, ADayFileWithADateTheClockCannotHoldIsSetAside) {
    auto ledger = ledgerFor(march7, 1);
    // A peak gives the encoded file a timestamp string to edit.
    ledger.fatigue.peak = PeakRecord{14.0, OstrelJSON::parseDate("2025-03-07T09:00:00Z").value()};
    storeFile(ledger);
    std::string text = readAll(dayPath(march7));
    auto at = text.find("2025-03-07T09:00:00Z");
    ASSERT_NE(at, std::string::npos);
    // Replacing the year 2025 with 2611 keeps the JSON valid but puts the date past what an
    // Instant holds.
    writeAll(dayPath(march7), text.replace(at, 4, "2611"));

    auto loaded = store.load(march7);
    ASSERT_FALSE(loaded);
    // Such a file is treated as undecodable: corrupted(false), and it is set aside.
    EXPECT_EQ(loaded.error(), StoreError::corrupted(false));
    EXPECT_TRUE(std::filesystem::exists(days / "2025-03-07.json.corrupt"));
}

TEST_F(DayStoreTest, ADayFileThatCanNeverBeReadIsSetAsideAndTheDayStartsFresh) {
    // Guards the loop against a read that never returns.
    test::HangGuard guard(60);
    const DayLedger good = ledgerFor(march7, 3);
    std::filesystem::create_directories(days);
    for (const auto& c : test::oddFileCases()) {
        SCOPED_TRACE(c.name);
        for (const auto& name : namesIn(days)) std::filesystem::remove_all(days / name);
        // Kinds the platform cannot create are skipped; the rest put an odd object at the day
        // path, built from a good encoding of rev 3.
        if (!test::placeOddFile(c.kind, dayPath(march7), encoded(good), ReadLimit::recordBytes, tmp / "elsewhere"))
            continue;
        testing::internal::CaptureStderr();
        auto saved = store.save(ledgerFor(march7, 0));
        const std::string said = testing::internal::GetCapturedStderr();
        if (c.readable) {
            // A link to a good file is read through: its revision outranks the fresh ledger.
            EXPECT_FALSE(saved);
            continue;
        }
        // Otherwise the object is set aside under the plain .corrupt name, and rev 0 is stored as
        // 1.
        ASSERT_TRUE(saved);
        EXPECT_EQ(storedRev(march7), 1);
        const auto aside = days / "2025-03-07.json.corrupt";
        // symlink_status counts a moved link as present even when its target is missing.
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(aside)));
        EXPECT_EQ(said.rfind("OSTREL: set aside " + dayPath(march7).string() + " as 2025-03-07.json.corrupt (", 0), 0u)
            << said;
        // One set-aside prints exactly one line.
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1);
    }
}

TEST_F(DayStoreTest, ADayFileTooLargeToReadIsSetAsideWhole) {
    std::filesystem::create_directories(days);
    // 5 MiB of x; the set-aside copy must keep every byte, not only what a bounded read took.
    const std::string large(5 << 20, 'x');
    writeAll(dayPath(march7), large);
    ASSERT_TRUE(store.save(ledgerFor(march7, 0)));
    EXPECT_EQ(std::filesystem::file_size(days / "2025-03-07.json.corrupt"), large.size());
    EXPECT_EQ(storedRev(march7), 1);
}

TEST_F(DayStoreTest, RetentionWithoutFolderRemovesNothing) {
    auto removed = store.applyRetention(RetentionPolicy::d90, OstrelJSON::parseDate("2025-03-31T12:00:00Z").value());
    ASSERT_TRUE(removed);
    // With no days folder, retention succeeds with zero removed.
    EXPECT_EQ(removed.value().removed, 0);
}

TEST_F(DayStoreTest, RetentionStopsAtTheFirstFailedRemoval) {
    storeFile(ledgerFor({2025, 1, 1}, 1));
    files.unremovable.insert(dayPath({2025, 1, 1}));
    auto removed = store.applyRetention(RetentionPolicy::d30, OstrelJSON::parseDate("2025-03-31T12:00:00Z").value());
    ASSERT_FALSE(removed);
    // An unremovable day file makes the whole pass retentionFailed, not a partial success.
    EXPECT_EQ(removed.error(), StoreError::retentionFailed());
}

TEST_F(DayStoreTest, DeleteAllRemovesDayFilesThenTheProfile) {
    storeFile(ledgerFor(march7, 1));
    writeAll(days / "2025-03-07.json.corrupt", "x");
    // A set-aside name that is a non-empty directory is removed with its contents.
    std::filesystem::create_directories(days / "2025-03-06.json.corrupt-2" / "inside");
    writeAll(days / ".tmp-2025-03-07.json", "x");
    // A name that is neither a day, a temp nor a set-aside name is left alone.
    writeAll(days / "readme.txt", "keep me");
    writeAll(support / "calibration.json", "{}");

    ASSERT_TRUE(store.deleteAll());
    EXPECT_EQ(namesIn(days), std::set<std::string>{"readme.txt"});
    // The profile goes only after the days are gone.
    EXPECT_FALSE(std::filesystem::exists(support / "calibration.json"));
}

TEST_F(DayStoreTest, DeleteAllThatCannotRemoveADayKeepsTheProfile) {
    storeFile(ledgerFor(march7, 1));
    writeAll(support / "calibration.json", "{}");
    files.unremovable.insert(dayPath(march7));
    auto deleted = store.deleteAll();
    ASSERT_FALSE(deleted);
    EXPECT_EQ(deleted.error(), StoreError::writeFailed());
    // A failed day removal stops before the profile, so calibration.json stays.
    EXPECT_TRUE(std::filesystem::exists(support / "calibration.json"));
}

TEST_F(DayStoreTest, DeleteAllWithoutFolderStillClearsTheProfile) {
    std::filesystem::create_directories(support);
    writeAll(support / "calibration.json", "{}");
    ASSERT_TRUE(store.deleteAll());
    // The profile is cleared even when no days folder exists.
    EXPECT_FALSE(std::filesystem::exists(support / "calibration.json"));
}

TEST_F(DayStoreTest, CsvExportHasOneLinePerBucketUnderItsHeader) {
    DayLedger day = ledgerFor(march7, 1);
    // One full bucket and one with no weights; the second writes empty avg and max fields.
    day.buckets = {Bucket5m{545, 15.333333333333334, 18.0, BucketState::good, 21},
                   Bucket5m{550, std::nullopt, std::nullopt, BucketState::unknown, 7}};
    storeFile(day);
    DayLedger earlier = ledgerFor({2025, 3, 6}, 1);
    earlier.buckets = {Bucket5m{0, 12.5, 27, BucketState::heavy, 3}};
    storeFile(earlier);
    // A day with no buckets writes no row.
    storeFile(ledgerFor({2025, 3, 5}, 1));  // no buckets: no line

    const auto out = tmp / "export.csv";
    // An existing export at the path is replaced, not appended to.
    writeAll(out, "an older export that is replaced");
    ASSERT_TRUE(store.export_(ExportFormat::csv, out));
    // Rows go newest day first, buckets in stored order; doubles keep enough digits to round-trip,
    // 27 prints as 27.0, and there is no newline after the last row.
    EXPECT_EQ(readAll(out),
              "date,bucket_start_min,avg_kg,max_kg,dominant_state,samples\n"
              "2025-03-07,545,15.333333333333334,18.0,good,21\n"
              "2025-03-07,550,,,unknown,7\n"
              "2025-03-06,0,12.5,27.0,heavy,3");
}

TEST_F(DayStoreTest, JsonExportIsAnArrayOfDayFilesNewestFirst) {
    const auto out = tmp / "export.json";
    ASSERT_TRUE(store.export_(ExportFormat::json, out));
    // An empty store exports [] as JSON and, as CSV, only the header with no trailing newline.
    EXPECT_EQ(readAll(out), "[]");
    ASSERT_TRUE(store.export_(ExportFormat::csv, tmp / "empty.csv"));
    EXPECT_EQ(readAll(tmp / "empty.csv"), "date,bucket_start_min,avg_kg,max_kg,dominant_state,samples");

    DayLedger older = ledgerFor({2025, 3, 6}, 2);
    DayLedger newer = ledgerFor(march7, 1);
    newer.buckets = {Bucket5m{545, 15.5, 18.0, BucketState::watch, 21}};
    storeFile(older);
    storeFile(newer);
    ASSERT_TRUE(store.export_(ExportFormat::json, out));
    // The encoded day files are joined by commas, newest first; older has the higher rev, but the
    // date alone sets the order.
    EXPECT_EQ(readAll(out), "[" + encoded(newer) + "," + encoded(older) + "]");
}

TEST_F(DayStoreTest, ExportOfManyFullDaysIsTheWholeStoreEncodedAtOnce) {
    // Enough full days that the export is written in many pieces, with undecodable, misnamed and
    // left-over temporary files among them; the bytes are those of the whole store encoded in one go.
    DayKey key{2024, 12, 20};
    // Forty consecutive days from 2024-12-20; 2025-01-03 (seed 14) is then overwritten with
    // undecodable text, leaving 39 usable days.
    for (int seed = 0; seed < 40; ++seed) {
        storeFile(test::generatedDay(key, seed));
        key = DayKey::from(addDays(key.civil(), 1));
    }
    writeAll(days / "2025-01-03.json", "{ not a day");
    writeAll(days / "notes.json", "{}");
    writeAll(days / ".tmp-2025-01-04.json", "{}");

    const auto jsonOut = tmp / "export.json";
    const auto csvOut = tmp / "export.csv";
    ASSERT_TRUE(store.export_(ExportFormat::json, jsonOut));
    ASSERT_TRUE(store.export_(ExportFormat::csv, csvOut));

    // The reference is every usable day, encoded as one array in a single call.
    const std::vector<DayLedger> stored = store.recent(std::numeric_limits<int>::max());
    ASSERT_EQ(stored.size(), 39u);
    OstrelJSON::Json whole = OstrelJSON::Json::array();
    for (const auto& ledger : stored) whole.push_back(ledger.toJson());
    EXPECT_EQ(readAll(jsonOut), OstrelJSON::serialize(whole).value());
    EXPECT_EQ(readAll(csvOut), DayStore::csvText(stored));
    // 288 five-minute buckets a day at about 30 bytes a row sets a lower bound, showing the
    // generated days are full.
    EXPECT_GT(readAll(csvOut).size(), 39u * 288 * 30);
}

TEST_F(DayStoreTest, ExportToAPlaceThatCannotBeWrittenFails) {
    // The parent folder does not exist, and export fails with exportFailed.
    auto exported = store.export_(ExportFormat::json, tmp / "no-such-folder" / "export.json");
    ASSERT_FALSE(exported);
    EXPECT_EQ(exported.error(), StoreError::exportFailed());
}

}  // namespace
}  // namespace ostrel
