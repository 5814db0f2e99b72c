#include "Settings/RetentionGate.hpp"

#include <cstring>

#include <fmt/format.h>

#include "Copy/Copy.hpp"
#include "Foundation/Diagnose.hpp"
#include "Foundation/SetAside.hpp"

namespace ostrel {

namespace {

std::string waiting(std::string_view why, std::string_view resume) {
    return fmt::format("keeping all days for now — {}; {}", why, resume);
}

std::string chooseToResume() {
    return fmt::format("choose one in Settings → {} → \"{}\" to resume deleting old days", Copy::setTabPrivacy,
                       Copy::setKeepTitle);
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
        return waiting(fmt::format("no keep period has been chosen since a copy of the settings file, with lines that "
                                   "are not settings, was kept as {}",
                                   keep.keptCopy->string()),
                       chooseToResume());
    }
    return std::nullopt;
}

KeepPeriodOnFile keepPeriodOnFile(const SettingsFile& settings, const SettingsCheck& check) {
    const std::filesystem::path& file = settings.file();
    // Presence, not validity: a value Qt cannot load reads as invalid, like no value, yet someone stored it.
    std::optional<QVariant> stored;
    if (settings.contains(SettingsKey::retention)) stored = settings.value(SettingsKey::retention);
    const auto kept = latestSetAsideCopy(FileSystem::real(), file, keptCopySuffix);
    return {.outcome = check.outcome,
            .fileIs = check.what,
            .resumesOnce = check.resumesOnce,
            .file = file,
            .stored = stored,
            .setAsideCopy = latestSetAsideCopy(FileSystem::real(), file),
            .skipsLines = settings.skipsLines(),
            // A folder that cannot be listed is said of the set-aside copies already.
            .keptCopy = kept ? kept.value() : std::nullopt};
}

KeepPeriodOnFile applicationKeepPeriod() {
    return keepPeriodOnFile(*openApplicationSettings(), applicationSettingsCheck());
}

}  // namespace ostrel
