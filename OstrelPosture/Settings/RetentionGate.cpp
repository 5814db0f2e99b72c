#include "Settings/RetentionGate.hpp"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "Copy/Copy.hpp"
#include "Domain/DayLedger.hpp"
#include "Foundation/Diagnose.hpp"
#include "Foundation/SetAside.hpp"

namespace ostrel {

namespace {

std::string keeping(std::string_view which, std::string_view why, std::string_view resume) {
    return fmt::format("keeping {} for now — {}; {}", which, why, resume);
}

std::string waiting(std::string_view why, std::string_view resume) {
    return keeping("all days", why, resume);
}

std::string chooseToResume() {
    return fmt::format("choose one in {} to resume deleting old days", keepPeriodPlace());
}

// Whether `kept` is a copy the save kept for a writer that holds just what the save had read: it keeps nothing the
// settings file does not (the writer wrote nothing into it), however no keep period is stored.
bool holdsOnlyWhatWasRead(const std::filesystem::path& kept,
                          const Result<std::vector<WriterCopy>, FileError>& remembered,
                          const Result<std::vector<CopyHoldingWrites>, FileError>& holding) {
    if (!remembered || !holding) return false;
    const auto copy = std::find_if(remembered.value().begin(), remembered.value().end(),
                                   [&](const WriterCopy& known) { return known.copy == kept; });
    const bool holds = std::any_of(holding.value().begin(), holding.value().end(),
                                   [&](const CopyHoldingWrites& known) { return known.copy.copy == kept; });
    if (copy == remembered.value().end() || holds) return false;
    const auto identity = FileSystem::real().identify(kept);
    return identity && copy->is(identity.value());
}

// The latest kept copy that may hold what the settings file does not, beside the settings file's name or, where the
// name leads elsewhere, beside the file it leads to, where a save keeps the copy for a writer; a writer's copy that
// holds just what its save read is passed over, and hides no older copy. Nothing where there is none; a folder that
// cannot be listed is said of the set-aside copies already.
std::optional<std::filesystem::path> latestKeptCopy(const std::filesystem::path& file,
                                                    const Result<std::vector<WriterCopy>, FileError>& remembered,
                                                    const Result<std::vector<CopyHoldingWrites>, FileError>& holding) {
    std::vector<std::filesystem::path> places{file};
    if (const auto landing = whereWritesLand(file); landing && landing.value() != file) places.push_back(landing.value());
    const auto counts = [&](const std::filesystem::path& kept) { return !holdsOnlyWhatWasRead(kept, remembered, holding); };
    std::optional<std::filesystem::path> latest;
    for (const auto& place : places) {
        const auto kept = latestSetAsideCopy(FileSystem::real(), place, keptCopySuffix, counts);
        if (kept && kept.value()) latest = kept.value();
    }
    return latest;
}

// What the file says of the keep period: `stored` as read, beside the copies of it that lie there and those kept for
// writers.
KeepPeriodOnFile keepPeriodOf(const std::filesystem::path& file, std::optional<QVariant> stored, bool skipsLines,
                              const SettingsCheck& check, const WriterCopies& copies) {
    // The record is read once for both looks.
    const auto remembered = copies.all();
    auto holding = copiesHoldingWrites(remembered);
    auto kept = latestKeptCopy(file, remembered, holding);
    return {.outcome = check.outcome,
            .fileIs = check.what,
            .resumesOnce = check.resumesOnce,
            .file = file,
            .stored = std::move(stored),
            .setAsideCopy = latestSetAsideCopy(FileSystem::real(), file),
            .skipsLines = skipsLines,
            .keptCopy = std::move(kept),
            .writerCopies = std::move(holding)};
}

// The line of copies kept for writers that may hold what the settings file does not.
std::optional<std::string> writerCopiesWait(const Result<std::vector<CopyHoldingWrites>, FileError>& copies) {
    if (!copies) {
        return waiting(fmt::format("the record of the copies of the settings file kept for other processes' writes "
                                   "cannot be read ({}), so one may hold a keep period the settings file does not",
                                   copies.error().message),
                       "deleting old days resumes once it can be read, or is removed");
    }
    if (copies.value().empty()) return std::nullopt;
    const CopyHoldingWrites& first = copies.value().front();
    const std::string holds = first.unreadable ? fmt::format("cannot be read ({})", first.unreadable->message)
                                               : std::string("holds what that process wrote after the program read it");
    const std::size_t more = copies.value().size() - 1;
    return waiting(
        fmt::format("the copy {} of the settings file, kept while another process had it open for "
                    "writing, {}{}, which may be the keep period you meant",
                    first.copy.copy.string(), holds,
                    more == 0 ? "" : fmt::format(" (and {} more such {})", more, more == 1 ? "copy" : "copies")),
        fmt::format("look at it, then remove it or choose a keep period in {} to resume deleting old days",
                    keepPeriodPlace()));
}

}  // namespace

std::string keepPeriodPlace() {
    return fmt::format("Settings → {} → \"{}\"", Copy::setTabPrivacy, Copy::setKeepTitle);
}

std::optional<std::string> retentionWait(const KeepPeriodOnFile& keep) {
    if (keep.outcome == SettingsCheck::Outcome::unreadable) {
        // The settings line before this one names the file; this one says again what is wrong with it, and what
        // lets the days be deleted again.
        return waiting(fmt::format("the settings file {}, so no keep period is known", keep.fileIs),
                       fmt::format("deleting old days resumes once {}", keep.resumesOnce));
    }
    const auto stored =
        keep.stored ? SettingsText::readEnum<RetentionPolicy>(*keep.stored) : std::optional<RetentionPolicy>();
    // Keep all deletes no day: no keep period a copy holds could keep more.
    if (stored != RetentionPolicy::forever) {
        if (auto copies = writerCopiesWait(keep.writerCopies)) return copies;
    }
    if (keep.stored) {
        if (stored) return std::nullopt;
        const auto text = SettingsText::readText(*keep.stored);
        return waiting(fmt::format("the keep period {}stored in {} is not one this version knows",
                                   text ? quotedText(*text) + " " : "", keep.file.string()),
                       chooseToResume());
    }
    if (!keep.setAsideCopy) {
        return waiting(fmt::format("the settings folder {} cannot be listed ({}), so a set-aside copy of the "
                                   "settings may lie there",
                                   keep.file.parent_path().string(), std::strerror(keep.setAsideCopy.error().code)),
                       chooseToResume());
    }
    if (const auto& copy = keep.setAsideCopy.value()) {
        return waiting(
            fmt::format("no keep period has been chosen since the settings were set aside as {}", copy->string()),
            chooseToResume());
    }
    if (keep.skipsLines) {
        return waiting(fmt::format("the settings file {} has lines that are not settings ({}), and no keep period is "
                                   "read from the rest",
                                   keep.file.string(), notSettingsLines),
                       chooseToResume());
    }
    if (keep.keptCopy) {
        // Kept before a save dropped lines that are not settings, or for another process that had the file open for
        // writing as a save replaced it: either may hold a keep period the settings file does not.
        return waiting(fmt::format("no keep period has been chosen since a copy of the settings file was kept as {}",
                                   keep.keptCopy->string()),
                       chooseToResume());
    }
    return std::nullopt;
}

KeepPeriodOnFile keepPeriodOnFile(const SettingsFile& settings, const SettingsCheck& check, const WriterCopies& copies) {
    // Presence, not validity: a value Qt cannot load reads as invalid, like no value, yet someone stored it.
    std::optional<QVariant> stored;
    if (settings.contains(SettingsKey::retention)) stored = settings.value(SettingsKey::retention);
    return keepPeriodOf(settings.file(), std::move(stored), settings.skipsLines(), check, copies);
}

KeepPeriodOnFile keepPeriodIn(const std::filesystem::path& file, const QVariantMap& values, bool skipsLines,
                              const SettingsCheck& check, const WriterCopies& copies) {
    const QString key = QString::fromLatin1(SettingsKey::retention);
    std::optional<QVariant> stored;
    if (values.contains(key)) stored = values.value(key);
    return keepPeriodOf(file, std::move(stored), skipsLines, check, copies);
}

std::string unsettledWait(std::string_view why) {
    return waiting(why, fmt::format("deleting old days is tried again at the next launch, or at once when a keep "
                                    "period is chosen in {}",
                                    keepPeriodPlace()));
}

std::string olderThanSettingsWait(CivilDate madeOn) {
    const std::string day = DayKey::from(madeOn).text();
    return keeping(fmt::format("the days before {}", day),
                   fmt::format("they are older than the settings, made {}, so the keep period they were kept under "
                               "is not known",
                               day),
                   chooseToResume());
}

std::string heldKeepPeriodWait(std::string_view why, std::string_view actsAt, std::string_view actsIn) {
    return waiting(why,
                   fmt::format("old days are deleted by it at a launch from {} on ({}), if it stays so, or at once "
                               "when a keep period is chosen in {}",
                               actsAt, actsIn, keepPeriodPlace()));
}

std::string keepAllLine(std::string_view why) {
    return fmt::format("keeping all days — {}; Keep all deletes no day", why);
}

std::string unknownInstallationWait(const std::filesystem::path& file) {
    return waiting(fmt::format("no keep period has been chosen, and the settings file {} does not say when the "
                               "settings were made ({}), so any day may be older than they are",
                               file.string(), SettingsKey::installedAt),
                   chooseToResume());
}

KeepPeriodOnFile applicationKeepPeriod(const WriterCopies& copies) {
    return keepPeriodOnFile(*openApplicationSettings(), applicationSettingsCheck(), copies);
}

}  // namespace ostrel
