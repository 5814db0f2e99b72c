#pragma once
#include <QVariant>
#include <filesystem>
#include <optional>
#include <string>

#include "Foundation/Calendar.hpp"
#include "Foundation/Time.hpp"
#include "Settings/SettingsStore.hpp"
#include "Settings/WriterCopies.hpp"

namespace ostrel {

// The keep period that applies while none is stored.
inline constexpr RetentionPolicy defaultRetention = RetentionPolicy::d90;

// What the settings file says about the keep period when a launch is about to delete old days.
struct KeepPeriodOnFile {
    SettingsCheck::Outcome outcome = SettingsCheck::Outcome::readable;
    // For a file left as it is: what is wrong with it, as the launch's check says it (SettingsCheck::what).
    std::string fileIs;
    // For such a file: what lets a later launch use it (SettingsCheck::resumesOnce).
    std::string resumesOnce;
    std::filesystem::path file;
    // The stored keep period as the file holds it; nothing when the file has no such key. A key that is there may
    // still hold an invalid value (one Qt cannot load, such as a newer version's type).
    std::optional<QVariant> stored;
    // The latest set-aside copy of the settings file lying beside it; the error when the settings folder cannot be
    // listed, so that one may lie there unseen.
    Result<std::optional<std::filesystem::path>, FileError> setAsideCopy = std::optional<std::filesystem::path>();
    // The file as last read holds lines Qt skipped, which no save has replaced yet: a keep period may be among them.
    bool skipsLines = false;
    // The latest copy kept of the file (keptCopySuffix), beside its name or beside the file the name leads to: before
    // a save dropped lines Qt skipped in it, or for another process that had it open for writing as a save replaced it.
    std::optional<std::filesystem::path> keptCopy;
    // The copies kept for another process's writes that hold what no save read, or cannot be read, with no keep period
    // chosen in the program since (copiesHoldingWrites); the error where the record of them cannot be read.
    Result<std::vector<CopyHoldingWrites>, FileError> writerCopies = std::vector<CopyHoldingWrites>();
};

// Whether old days may be deleted by the keep period now. Never while a copy kept for another process's writes holds
// text no save read, or cannot be read (its writer may have written the keep period the user meant there, whatever
// the settings file stores), or the record of such copies cannot be read; but where the settings keep all days, no
// keep period in a copy could keep more, and such a copy holds nothing back. Otherwise they may on a keep period the
// user chose (a stored value this version knows), and on the default where no choice can have been lost (nothing
// stored, no set-aside or kept copy, no line Qt skipped, and a folder that shows there is none). Otherwise the default
// would stand for a choice the user may never have made ("Keep all" lost with a file that was set aside, or a stored
// value this version does not know or cannot load): nothing is deleted, and the result is the line that says why and
// how to resume. Stored text in the line is quoted with its control characters escaped. The settings model still reads
// such a file as the default.
std::optional<std::string> retentionWait(const KeepPeriodOnFile& keep);

// What `settings` holds about the keep period, with the launch's check of its file, the latest set-aside and kept
// copies beside it, and the copies kept for writers that `copies` remembers.
KeepPeriodOnFile keepPeriodOnFile(const SettingsFile& settings, const SettingsCheck& check, const WriterCopies& copies);
// The same of the settings file `file` as read into `values` (with or without lines Qt skipped).
KeepPeriodOnFile keepPeriodIn(const std::filesystem::path& file, const QVariantMap& values, bool skipsLines,
                              const SettingsCheck& check, const WriterCopies& copies);

// Where the keep period is chosen, as the lines name it: Settings → Privacy & Data → "Keep my data for".
std::string keepPeriodPlace();

// The line of a start-up that deletes no old day because the settings were not settled (`why`): it tries again.
std::string unsettledWait(std::string_view why);
// The line of a start-up whose default keep period held back the days before the local date the settings were made on
// (`madeOn`): they were kept under a keep period that is no longer known.
std::string olderThanSettingsWait(CivilDate madeOn);
// The line of a start-up that deletes no old day because the keep period it found has not held long enough across
// launches (`why` says what changed or since when it held): old days are deleted by it at a launch from `actsAt`
// ("14:05") on, that is `actsIn` ("in 10 minutes"), if it stays so.
std::string heldKeepPeriodWait(std::string_view why, std::string_view actsAt, std::string_view actsIn);
// The line of a start-up that found "Keep all" newly (`why` says what changed): it deletes no day.
std::string keepAllLine(std::string_view why);
// The line of a start-up that would delete by the default keep period but finds no moment the settings in `file` were
// made: any day may be older than they are, so every day is kept.
std::string unknownInstallationWait(const std::filesystem::path& file);

// The application's settings file as it stands now, with this launch's check of it and the copies kept for writers
// that `copies` remembers.
KeepPeriodOnFile applicationKeepPeriod(const WriterCopies& copies);

}  // namespace ostrel
