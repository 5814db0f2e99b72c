#pragma once
#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <utility>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Analytics/ErrorValues.hpp"
#include "Domain/DayLedger.hpp"
#include "Domain/Settings.hpp"
#include "Foundation/Calendar.hpp"
#include "Foundation/Files.hpp"
#include "Foundation/Result.hpp"
#include "Foundation/SetAside.hpp"
#include "Foundation/Time.hpp"
#include "Store/CalibrationStore.hpp"

namespace ostrel {

// The day files: one JSON file per calendar day ("2025-03-07.json") in one folder, each holding
// that day's ledger. The store owns the names, the atomic replacement of a day file (through
// the kit's writer), the revision rule, the setting aside of files that can never be read (to
// their name with ".corrupt" appended, or ".corrupt-2", ".corrupt-3", ... when that name is taken,
// so no earlier copy is lost), retention and export. The server reads the same files without
// coordination.
//
// Holds nothing in memory. Called synchronously from the engine's jobs and, for the dashboard,
// retention and export, from one application worker; every operation holds this store's own mutex
// for its whole run. deleteAll() calls the calibration store while holding it (always in this order).
class DayStore {
public:
    static constexpr std::string_view csvHeader = "date,bucket_start_min,avg_kg,max_kg,dominant_state,samples";

    // Receives the reportable error of a failed save (codes "OST-STO101" to "OST-STO103").
    using SaveFailureReporter = std::function<void(const OstError&)>;

    DayStore(std::filesystem::path directory, CalibrationStore& calibration, FileSystem& files = FileSystem::real());

    // Who writes in the folder. thisProcessOnly only while the application holds the data folder's lock: it
    // lets a file that can never be read be set aside even where the file system offers neither the
    // no-replace rename nor hard links (see FileSystem::moveNoReplace). Until then, many.
    void setFolderWriters(FolderWriters writers);

    // Where failed saves are reported from now on. Each day and reason is reported once per store,
    // together with one "OSTREL:" line on standard error; without a reporter only the line is written.
    void setSaveFailureReporter(SaveFailureReporter reporter);

    // The stored ledger of a day; nothing when there is no file. A file that may become readable
    // again (EIO and the like) gives readFailed and stays. One that can never be read (undecodable,
    // larger than the read limit, a folder or another non-regular file) is set aside under a name of
    // its own, with one "OSTREL:" line on standard error, and gives corrupted(revRollback: false), so
    // the next load finds no file. Where the file system refuses a no-replace rename, it is set aside
    // by a hard link and the removal of its day name; where it refuses hard links too, by a rename to a
    // name lstat shows free, but only when this store is its folder's one writer (setFolderWriters).
    // Otherwise the file stays and gives readFailed.
    Result<std::optional<DayLedger>, StoreError> load(const DayKey& key);

    // Writes `ledger` with its revision raised by one and returns what was written; the caller keeps
    // that copy for its next save. Refused with corrupted(revRollback: true) when the stored file
    // holds a higher revision (another writer saved since, or a fresh ledger meets saved data); an
    // equal revision is accepted. A stored file that can never be read is set aside and the save goes
    // ahead; one that cannot be read now, or cannot be set aside, is never overwritten (writeFailed,
    // with a line saying why the file is kept). Any failure to write leaves the previous file as it
    // was. Every failure is reported (setSaveFailureReporter).
    Result<DayLedger, StoreError> save(const DayLedger& ledger);

    // Up to `limit` stored ledgers, newest day first. Files that cannot be read or decoded are
    // skipped (undecodable ones set aside); a missing folder gives nothing. Never fails.
    std::vector<DayLedger> recent(int limit);

    // What one pass of retention did.
    struct Pruned {
        int removed = 0;
        // Days past the policy's span kept because they lie before `keepBefore`.
        int heldBack = 0;
        // The walk stopped because `goOn` said so; the days not reached stay.
        bool stopped = false;
        bool operator==(const Pruned&) const = default;
    };

    // What a pass of retention keeps beyond what the policy keeps.
    struct RetentionLimits {
        // A day file whose day (its name's date, the user's local date) lies before this one stays, counted as held
        // back: it was kept under rules that are no longer known.
        std::optional<CivilDate> keepBefore;
        // Asked just before each removal; once it answers false, the walk ends there, and what it removed stands.
        std::function<bool()> goOn;
    };

    // Removes the day files whose day (its UTC midnight) lies before `now` minus the policy's span
    // (30, 90 or 365 days); `forever` removes nothing. Names that are not a real date the clock can
    // hold (30 February, the year 2300), set-aside files and temporary files are never removed, nor
    // what `limits` keeps. The first removal that fails stops the walk with retentionFailed; earlier
    // removals stand.
    Result<Pruned, StoreError> applyRetention(RetentionPolicy policy, Instant now, const RetentionLimits& limits = {});
    // The days whose files applyRetention would remove now, in the folder's order, removing nothing; nothing for
    // `forever` or a folder not made yet. A folder that cannot be listed gives retentionFailed.
    Result<std::vector<DayKey>, StoreError> daysRetentionWouldRemove(RetentionPolicy policy, Instant now,
                                                                     const std::optional<CivilDate>& keepBefore);

    // Removes every day file, set-aside file and left-over temporary file (every name ending in
    // ".json" or a set-aside name; a set-aside folder goes with its content), then clears the
    // calibration profile. The folder stays. The first removal that fails stops with writeFailed,
    // and the profile is then kept.
    Result<Unit, StoreError> deleteAll();

    // Writes every decodable day, newest first, to `url` (replacing a file there; the user's own
    // choice of place, so a plain write): a JSON array of day-file objects, or CSV with one line per
    // five-minute bucket under csvHeader. Days are read, written and dropped one after another, so a
    // decade of days takes no more memory than a few. Every failure is exportFailed.
    Result<Unit, StoreError> export_(ExportFormat format, const std::filesystem::path& url);

    // "2025-03-07.json".
    static std::string fileName(const DayKey& key);
    // The day a file name stands for: every ".json" removed, the rest split at "-" (empty pieces
    // dropped), exactly three decimal integers (a leading "+" allowed), no range check.
    // "2025-3-7.json" gives 2025-03-07; ".tmp-2025-03-07.json" and "notes.json" give nothing.
    static std::optional<DayKey> dayKey(std::string_view fileName);
    // Whether a name is one a day file was set aside under: ending in ".corrupt" or in ".corrupt-" and a copy
    // number from 2 on without leading zeros ("2025-03-07.json.corrupt", "2025-03-07.json.corrupt-2"; not
    // "2025-03-07.json.corrupt-1" or "2025-03-07.json.corrupt-02"), read as parseSetAsideName reads it.
    static bool isSetAsideName(std::string_view fileName);
    // The CSV text of an export of `ledgers`, in their order.
    static std::string csvText(const std::vector<DayLedger>& ledgers);
    // Appends the CSV lines of one day's buckets, each after a line feed.
    static void appendCsvLines(std::string& text, const DayLedger& ledger);

    const std::filesystem::path& directory() const { return directory_; }

private:
    std::filesystem::path pathOf(const DayKey& key) const { return directory_ / fileName(key); }
    // As load; when the file stays and gives readFailed, `keptBecause` (if given) receives why, for
    // the line of a refused save.
    Result<std::optional<DayLedger>, StoreError> loadLocked(const DayKey& key, std::string* keptBecause = nullptr);
    std::vector<DayLedger> recentLocked(int limit);
    void reportSaveFailure(const DayKey& day, const OstError& error, std::string_view reason);
    // The days of the day files, newest first.
    std::vector<DayKey> storedDaysLocked();
    // A day file past the policy's span, and whether `keepBefore` keeps it.
    struct PastSpan {
        std::string name;
        DayKey key;
        bool keptBefore = false;
    };
    // The day files a pass of retention looks at: past the policy's span at `now`, in the folder's order; nothing for
    // `forever` or a folder not made yet.
    Result<std::vector<PastSpan>, StoreError> pastSpanLocked(RetentionPolicy policy, Instant now,
                                                             const std::optional<CivilDate>& keepBefore);

    std::filesystem::path directory_;
    CalibrationStore& calibration_;
    FileSystem& files_;
    SaveFailureReporter reportSaveFailure_;
    FolderWriters writers_ = FolderWriters::many;
    std::set<std::pair<DayKey, std::string>> reportedSaveFailures_;
    std::mutex mutex_;
};

}  // namespace ostrel
