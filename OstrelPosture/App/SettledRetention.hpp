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
// of the settings file at this launch, with no writer at work, and read unchanged by launches at least ten minutes
// apart, or chosen by the user in Settings since. No wait within one launch, and no count of launches back to back,
// tells a finished writer from a slow one; the time between the launches does.

// How far apart the launch's two reads of the settings file are at least.
inline constexpr std::chrono::milliseconds settleAfterLaunch{2000};
// How long, on the system's wall clock, launches must have read a keep period unchanged before it deletes.
inline constexpr double keepPeriodHoldsS = 600;

// Old days go by `policy`; with `keepBefore` (the default keep period applies), only those of that local date or
// later.
struct DeleteOldDays {
    RetentionPolicy policy = defaultRetention;
    std::optional<CivilDate> keepBefore;
    bool operator==(const DeleteOldDays&) const = default;
};
// Every day is kept at this launch; `line` says why and what lets deleting resume (nothing needs saying where it is
// empty: the user keeps all).
struct KeepEveryDay {
    std::string line;
    // The deletion a keep period not yet held long enough waits to do: the line needs saying only where it would
    // remove a stored day.
    std::optional<DeleteOldDays> waitsFor;
    bool operator==(const KeepEveryDay&) const = default;
};
using RetentionStep = std::variant<DeleteOldDays, KeepEveryDay>;

// What the launch's read and the read again (taken at least settleAfterLaunch apart) found. A keep period only where
// each holds settings, neither was taken while another process had the file open for writing, and both found the
// same: the keep period they read where it is one the user chose, or the default where no choice can have been lost
// (retentionWait) and the settings say when they were made. Otherwise every day is kept, and the line says why.
std::variant<KeepPeriodFound, KeepEveryDay> settledKeepPeriod(const KeepPeriodLook& launch, const KeepPeriodLook& again);

// The start-up's step, and what the record keeps for the next launch.
struct StartupDecision {
    RetentionStep step;
    // Nothing where the record stays as it is.
    std::optional<KeepPeriodHeld> record;
    bool operator==(const StartupDecision&) const = default;
};

// What the start-up deletes at `now` (the system's wall clock) by the keep period it `found` in settings made at
// `settingsMadeAt` (nothing where the read holds no such moment), against what the record holds (`last`; nothing
// where no earlier one is known). Time held is counted only forward: the record keeps the latest clock read, a keep
// period found anew holds from now or from that clock, whichever is later, and the same keep period (the default with
// the settings made at the same moment, whatever the zone) keeps its `since`, even one after `now` (no time has
// passed then), its mark of a choice, and the later of its floor and the local date on `calendar`, the user's, the
// settings were made on: a floor never falls, so no zone makes a day deletable that a launch kept as older than the
// settings. A record of the older form, or with a `since` before the settings were made (none the program wrote for
// them), counts as found now. It deletes by the keep period once it was chosen in the program or has held for
// keepPeriodHoldsS; otherwise every day is kept, and the line says what changed or since when it held, and from when
// it acts. Keep all deletes nothing, and says so where it is new.
StartupDecision startupDeletion(const KeepPeriodFound& found, std::optional<Instant> settingsMadeAt,
                                const std::optional<KeepPeriodHeld>& last, Instant now, const Calendar& calendar);

}  // namespace ostrel
