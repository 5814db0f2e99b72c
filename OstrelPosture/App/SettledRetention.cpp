#include "App/SettledRetention.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "Foundation/Numbers.hpp"
#include "Settings/SettingsStore.hpp"

namespace ostrel {

namespace {

// What one read found: the keep period, or why none is known.
std::variant<KeepPeriodFound, KeepEveryDay> foundIn(const KeepPeriodLook& look) {
    if (auto wait = retentionWait(look.keep)) return KeepEveryDay{*wait};
    // retentionWait lets only a keep period this version knows through.
    if (look.keep.stored) return KeepPeriodFound::chosen(*SettingsText::readEnum<RetentionPolicy>(*look.keep.stored));
    if (!look.installedAt) return KeepEveryDay{unknownInstallationWait(look.keep.file)};
    return KeepPeriodFound::byDefault(*look.installedAt);
}

// Whether the record's keep period is the one found: the same stored one, or the default for settings made at the same
// moment. A default recorded in the older form (by its date alone) counts as the same; it counts as found now anyway.
bool sameKeepPeriod(const KeepPeriodFound& recorded, const KeepPeriodFound& found) {
    if (recorded.stored != found.stored) return false;
    return found.stored || !recorded.settingsMadeAt || recorded.settingsMadeAt == found.settingsMadeAt;
}

std::optional<CivilDate> laterFloor(const std::optional<CivilDate>& recorded, const std::optional<CivilDate>& now) {
    if (!recorded) return now;
    if (!now) return recorded;
    return std::max(*recorded, *now);
}

// "14:05" on `calendar`.
std::string localTime(Instant at, const Calendar& calendar) {
    const LocalDateTime local = calendar.local(at);
    return fmt::format("{:02}:{:02}", local.hour, local.minute);
}

// What a line says of a keep period found anew: against nothing known, another keep period, or the same default for
// settings that now say they were made at another moment.
std::string whatChanged(const KeepPeriodHeld& held, const std::optional<KeepPeriodHeld>& last) {
    const std::string now = describe(held.found, held.floor);
    if (!last) return fmt::format("no keep period read at an earlier launch is known, and this one read {}", now);
    if (!last->since) return fmt::format("the keep period {} is read for the first time by this version", now);
    if (last->found.stored == held.found.stored && last->found.settingsMadeAt && held.found.settingsMadeAt) {
        return fmt::format("no keep period is stored, and the settings now say they were made at {}, not at {} as "
                           "last read",
                           OstrelJSON::formatDate(*held.found.settingsMadeAt),
                           OstrelJSON::formatDate(*last->found.settingsMadeAt));
    }
    return fmt::format("the keep period changed since it was last read or chosen, from {} to {}",
                       describe(last->found, last->floor), now);
}

}  // namespace

std::variant<KeepPeriodFound, KeepEveryDay> settledKeepPeriod(const KeepPeriodLook& launch, const KeepPeriodLook& again) {
    const std::string file = again.keep.file.string();
    for (const KeepPeriodLook* look : {&launch, &again}) {
        const std::string_view when = look == &launch ? "as the launch read it" : "when read again";
        if (!look->text) return KeepEveryDay{unsettledWait(fmt::format("the settings file {} held no settings {}", file, when))};
        if (look->writers == FileWriters::some) {
            return KeepEveryDay{
                unsettledWait(fmt::format("the settings file {} was being written by another process {}", file, when))};
        }
    }
    // Only what decides the deletion has to agree: the program's own saves between the reads (the launch noting
    // itself, a choice in Settings) change the text, not the keep period.
    auto found = foundIn(again);
    if (std::holds_alternative<KeepEveryDay>(found)) return found;
    if (foundIn(launch) != found) {
        return KeepEveryDay{unsettledWait(fmt::format("the settings file {} changed after the launch read it", file))};
    }
    return found;
}

StartupDecision startupDeletion(const KeepPeriodFound& found, const std::optional<KeepPeriodHeld>& last, Instant now,
                                const Calendar& calendar) {
    std::optional<CivilDate> madeOn;
    if (found.settingsMadeAt) madeOn = calendar.local(*found.settingsMadeAt).date;
    KeepPeriodHeld held{.found = found, .floor = madeOn, .since = now, .chosenInProgram = false};
    const bool same = last && sameKeepPeriod(last->found, found);
    if (same) {
        held.since = last->since ? std::min(*last->since, now) : now;
        held.chosenInProgram = last->chosenInProgram;
        held.floor = laterFloor(last->floor, madeOn);
    }
    std::optional<KeepPeriodHeld> record;
    if (last != held) record = held;

    const RetentionPolicy policy = found.stored.value_or(defaultRetention);
    const double heldS = secondsBetween(*held.since, now);
    if (policy == RetentionPolicy::forever) {
        return {.step = KeepEveryDay{same ? std::string() : keepAllLine(whatChanged(held, last))}, .record = record};
    }
    if (held.chosenInProgram || heldS >= keepPeriodHoldsS)
        return {.step = DeleteOldDays{.policy = policy, .keepBefore = held.floor}, .record = record};
    const std::string why = same && last->since
                                ? fmt::format("the keep period {} has been read unchanged only since {}",
                                              describe(found, held.floor), localTime(*held.since, calendar))
                                : whatChanged(held, last);
    // Between one and ten: the record's `since` is never after `now`.
    const int minutes = clampedTrunc<int>(std::ceil((keepPeriodHoldsS - heldS) / 60.0));
    const std::string actsFrom = fmt::format("{} (in {} {})", localTime(addSeconds(now, minutes * 60.0), calendar),
                                             minutes, minutes == 1 ? "minute" : "minutes");
    return {.step = KeepEveryDay{heldKeepPeriodWait(why, actsFrom)}, .record = record};
}

}  // namespace ostrel
