#pragma once
#include <chrono>
#include <optional>
#include <string>
#include <variant>

#include "App/KeepPeriodLook.hpp"
#include "App/KeepPeriodRecord.hpp"
#include "Foundation/Calendar.hpp"

namespace ostrel {

// What the start-up deletes, decided on values alone (the reads are KeepPeriodLook's, the record KeepPeriodRecord's).
// Deleting days cannot be undone, so it rests on facts that held across launches: the keep period found by two reads
// of the settings file at this launch, with no writer at work, the same as the one the last launch found, or the user
// chose in Settings since. No wait within one launch tells a finished writer from a slow one.

// How far apart the launch's two reads of the settings file are at least.
inline constexpr std::chrono::milliseconds settleAfterLaunch{2000};

// Old days go by `policy`; with `keepBefore` (the default keep period applies), only those of that local date or
// later.
struct DeleteOldDays {
    RetentionPolicy policy = defaultRetention;
    std::optional<CivilDate> keepBefore;
    bool operator==(const DeleteOldDays&) const = default;
};
// Every day is kept at this launch; `line` says why and what lets deleting resume.
struct KeepEveryDay {
    std::string line;
    bool operator==(const KeepEveryDay&) const = default;
};
using RetentionStep = std::variant<DeleteOldDays, KeepEveryDay>;

// What the launch's read and the read again (taken at least settleAfterLaunch apart) found. A keep period only where
// each holds settings, neither was taken while another process had the file open for writing, and both found the
// same: the keep period they read where it is one the user chose, or the default where no choice can have been lost
// (retentionWait) and the settings say when they were made, its floor that moment's date on `calendar`, the user's.
// Otherwise every day is kept, and the line says why.
std::variant<KeepPeriodFound, KeepEveryDay> settledKeepPeriod(const KeepPeriodLook& launch,
                                                              const KeepPeriodLook& again, const Calendar& calendar);

// What the start-up deletes by the keep period it `found`, against the one `last` found or chosen (nothing where no
// earlier one is known): by it where the two are the same (for the default, with the same floor); otherwise nothing,
// and the line says what changed and that old days are deleted from the next launch if it stays so.
RetentionStep startupDeletion(const KeepPeriodFound& found, const std::optional<KeepPeriodFound>& last);

}  // namespace ostrel
