#pragma once
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "Foundation/Files.hpp"
#include "Foundation/Time.hpp"
#include "Settings/RetentionGate.hpp"
#include "Settings/SettingsRewrite.hpp"

namespace ostrel {

// The start-up's deletion of old days cannot be undone, so it acts only on settings that have settled: the file read
// twice, far enough apart for another program's rewrite of it (truncated, then written back by name or through the
// same descriptor, or written in parts) to show as a difference between the reads. The launch's own read, however
// careful, sees one moment; these two reads are taken where the deletion is decided.

// How far apart the two reads are at least.
inline constexpr std::chrono::milliseconds settleAfterLaunch{2000};

// One read of the settings file for the start-up's deletion of old days.
struct KeepPeriodLook {
    Instant at;
    // The file's identity and whether another process has it open for writing, taken just before the read.
    std::optional<FileIdentity> identity;
    FileWriters writers = FileWriters::none;
    // The file's text; nothing when it cannot be read or holds no settings.
    std::optional<std::string> text;
    // What the read holds about the keep period.
    KeepPeriodOnFile keep;
    // When the settings were made (SettingsKey::installedAt); nothing when the read holds no such moment.
    std::optional<Instant> installedAt;
};

// Reads the settings file at `file` as of `at`, with the launch's check of it.
KeepPeriodLook lookAtKeepPeriod(const std::filesystem::path& file, FileSystem& files, const SettingsCheck& check,
                                Instant at);

// Old days go by `policy`; with `notBefore` (the default keep period applies), only those that ended after it.
struct DeleteOldDays {
    RetentionPolicy policy = defaultRetention;
    std::optional<Instant> notBefore;
    bool operator==(const DeleteOldDays&) const = default;
};
// Every day is kept at this launch; `line` says why and what lets deleting resume.
struct KeepEveryDay {
    std::string line;
    bool operator==(const KeepEveryDay&) const = default;
};
using RetentionStep = std::variant<DeleteOldDays, KeepEveryDay>;

// What the start-up may delete on the launch's read and the read again. Old days go only where the reads are at least
// `settle` apart, each holds settings, neither was taken while another process had the file open for writing, and
// both read the same text from the same file; then by the keep period they read, where it is one the user chose (or
// the default, where no choice can have been lost: retentionWait). The default deletes only days recorded since the
// settings were made: older days were kept under a keep period that is no longer known, and a file with no such
// moment keeps every day.
RetentionStep settledRetention(const KeepPeriodLook& launch, const KeepPeriodLook& again,
                               std::chrono::milliseconds settle = settleAfterLaunch);

}  // namespace ostrel
