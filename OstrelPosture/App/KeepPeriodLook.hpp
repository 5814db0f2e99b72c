#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "Foundation/Files.hpp"
#include "Foundation/Time.hpp"
#include "Settings/RetentionGate.hpp"
#include "Settings/SettingsRewrite.hpp"

namespace ostrel {

// One read of the settings file for the start-up's deletion of old days.
struct KeepPeriodLook {
    // Whether another process has the file open for writing, taken just before the read.
    FileWriters writers = FileWriters::none;
    // The file's text; nothing when it cannot be read or holds no settings.
    std::optional<std::string> text;
    // What the read holds about the keep period.
    KeepPeriodOnFile keep;
    // When the settings were made (SettingsKey::installedAt); nothing when the read holds no such moment.
    std::optional<Instant> installedAt;
};

// Reads the settings file at `file` now, with the launch's check of it and the copies kept for writers that `copies`
// remembers.
KeepPeriodLook lookAtKeepPeriod(const std::filesystem::path& file, FileSystem& files, const SettingsCheck& check,
                                const WriterCopies& copies);

}  // namespace ostrel
