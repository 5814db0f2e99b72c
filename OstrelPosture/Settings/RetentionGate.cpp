#include "Settings/RetentionGate.hpp"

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

// Where the keep period is chosen, as the lines name it.
std::string keepPeriodPlace() {
    return fmt::format("Settings → {} → \"{}\"", Copy::setTabPrivacy, Copy::setKeepTitle);
}

std::string chooseToResume() {
    return fmt::format("choose one in {} to resume deleting old days", keepPeriodPlace());
}

// What the file says of the keep period: `stored` as read, beside the copies of it that lie there.
KeepPeriodOnFile keepPeriodOf(const std::filesystem::path& file, std::optional<QVariant> stored, bool skipsLines,
                              const SettingsCheck& check) {
    const auto kept = latestSetAsideCopy(FileSystem::real(), file, keptCopySuffix);
    return {.outcome = check.outcome,
            .fileIs = check.what,
            .resumesOnce = check.resumesOnce,
            .file = file,
            .stored = std::move(stored),
            .setAsideCopy = latestSetAsideCopy(FileSystem::real(), file),
            .skipsLines = skipsLines,
            // A folder that cannot be listed is said of the set-aside copies already.
            .keptCopy = kept ? kept.value() : std::nullopt};
}

}  // namespace

std::optional<std::string> retentionWait(const KeepPeriodOnFile& keep) {
    if (keep.outcome == SettingsCheck::Outcome::unreadable) {
        // The settings line before this one names the file; this one says again what is wrong with it, and what
        // lets the days be deleted again.
        return waiting(fmt::format("the settings file {}, so no keep period is known", keep.fileIs),
                       fmt::format("deleting old days resumes once {}", keep.resumesOnce));
    }
    if (keep.stored) {
        if (SettingsText::readEnum<RetentionPolicy>(*keep.stored)) return std::nullopt;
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

KeepPeriodOnFile keepPeriodOnFile(const SettingsFile& settings, const SettingsCheck& check) {
    // Presence, not validity: a value Qt cannot load reads as invalid, like no value, yet someone stored it.
    std::optional<QVariant> stored;
    if (settings.contains(SettingsKey::retention)) stored = settings.value(SettingsKey::retention);
    return keepPeriodOf(settings.file(), std::move(stored), settings.skipsLines(), check);
}

KeepPeriodOnFile keepPeriodIn(const std::filesystem::path& file, const QVariantMap& values, bool skipsLines,
                              const SettingsCheck& check) {
    const QString key = QString::fromLatin1(SettingsKey::retention);
    std::optional<QVariant> stored;
    if (values.contains(key)) stored = values.value(key);
    return keepPeriodOf(file, std::move(stored), skipsLines, check);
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

std::string heldKeepPeriodWait(std::string_view why) {
    return waiting(why, fmt::format("old days are deleted by it from the next launch if it stays so, or at once when "
                                    "a keep period is chosen in {}",
                                    keepPeriodPlace()));
}

std::string unknownInstallationWait(const std::filesystem::path& file) {
    return waiting(fmt::format("no keep period has been chosen, and the settings file {} does not say when the "
                               "settings were made ({}), so any day may be older than they are",
                               file.string(), SettingsKey::installedAt),
                   chooseToResume());
}

KeepPeriodOnFile applicationKeepPeriod() {
    return keepPeriodOnFile(*openApplicationSettings(), applicationSettingsCheck());
}

}  // namespace ostrel
