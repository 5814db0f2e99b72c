#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "Domain/Settings.hpp"
#include "Foundation/Calendar.hpp"
#include "Foundation/Files.hpp"
#include "Foundation/OstrelJSON.hpp"
#include "Foundation/Time.hpp"

namespace ostrel {

// The keep period as the settings settled on it: found by a launch's settled read of the settings file, or chosen by
// the user in Settings.
struct KeepPeriodFound {
    // The keep period the settings store; nothing where they store none and the default applies.
    std::optional<RetentionPolicy> stored;
    // Where the default applies: the moment the settings were made (SettingsKey::installedAt). The default keeps the
    // days before its local date. A moment, not a date: the same settings read in another zone are the same.
    std::optional<Instant> settingsMadeAt;

    static KeepPeriodFound chosen(RetentionPolicy policy) { return {.stored = policy, .settingsMadeAt = std::nullopt}; }
    static KeepPeriodFound byDefault(Instant madeAt) { return {.stored = std::nullopt, .settingsMadeAt = madeAt}; }

    bool operator==(const KeepPeriodFound&) const = default;
};

// A keep period as the record keeps it: what was found or chosen, and since when it has held.
struct KeepPeriodHeld {
    // A record of the older form kept, for the default, only its floor: then `found.settingsMadeAt` is nothing.
    KeepPeriodFound found;
    // Where the default applies: the latest local date any launch read the settings as made on. The days before it
    // were kept as older than the settings, and a later zone never makes them deletable.
    std::optional<CivilDate> floor;
    // When the launches began to read it unchanged (the system's wall clock), or it was chosen; nothing in a record of
    // the older form.
    std::optional<Instant> since;
    // The user chose it in the program since: it acts at once.
    bool chosenInProgram = false;
    // The latest the system's wall clock read at any launch or choice that kept the record; nothing in a record
    // written before it was kept.
    std::optional<Instant> latestClock;

    // {"chosen_in_program":false,"keep_period":"d30","latest_clock_ms":1767225900000,"since_ms":1767225600000}, or
    // for the default {"chosen_in_program":false,"floor":{"day":18,"month":2,"year":2026},"keep_period":"default",
    // "latest_clock_ms":1767225900000,"settings_made_at_ms":1771372800000,"since_ms":1767225600000}.
    OstrelJSON::Json toJson() const;
    // Reads that form, the same without the latest clock, and the older one ({"keep_period":"d30"},
    // {"keep_period":"default","settings_made_on":{...}}). Throws DecodeError for any other form, an unknown keep
    // period or a date that is not a real one.
    static KeepPeriodHeld fromJson(const OstrelJSON::Json& json);

    // The latest wall clock the record shows a launch or a choice read: its latest clock, or its `since` where that
    // is later or the only one; nothing where it shows none.
    std::optional<Instant> latestClockRead() const;

    bool operator==(const KeepPeriodHeld&) const = default;
};

// When a keep period found or chosen anew at `now` (the system's wall clock) begins to hold, after `last`: now, or
// the latest clock the record shows read, whichever is later. Time held is counted only forward, so a clock set back
// counts none.
Instant heldFrom(const std::optional<KeepPeriodHeld>& last, Instant now);

// How a line names a keep period, in the words Settings uses: "30 days", or "none stored (the default, 90 days, for
// the days since 2026-02-18)" with the default's floor.
std::string describe(const KeepPeriodFound& found, const std::optional<CivilDate>& floor);

// The program's own record of the keep period last found or chosen, in its data folder: the start-up deletes old days
// only by a keep period that launches ten minutes apart have read unchanged, or the user chose, so that what one launch
// took from a file another program was still writing, or from a hand edit, deletes nothing at once.
class KeepPeriodRecord {
public:
    static constexpr const char* fileName = "keep-period.json";

    explicit KeepPeriodRecord(const std::filesystem::path& support, FileSystem& files = FileSystem::real());

    // The keep period last kept; nothing where none was kept, or the record cannot be read or decoded (then no
    // earlier one is known).
    std::optional<KeepPeriodHeld> last() const;
    // Keeps `held` for the next launch, replacing the record whole through the kit's writer.
    FileResult keep(const KeepPeriodHeld& held);

    const std::filesystem::path& file() const { return file_; }

private:
    std::filesystem::path file_;
    FileSystem& files_;
};

}  // namespace ostrel
