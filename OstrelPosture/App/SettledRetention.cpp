#include "App/SettledRetention.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "Domain/DayLedger.hpp"
#include "Foundation/Numbers.hpp"
#include "Settings/SettingsStore.hpp"

namespace ostrel {

namespace {

// Every day kept for a reason no deletion waits behind.
KeepEveryDay keepingFor(std::string line) {
    return {.line = std::move(line), .waitsFor = std::nullopt};
}

// What one read found: the keep period, or why none is known.
std::variant<KeepPeriodFound, KeepEveryDay> foundIn(const KeepPeriodLook& look) {
    if (auto wait = retentionWait(look.keep)) return keepingFor(*wait);
    // retentionWait lets only a keep period this version knows through.
    if (look.keep.stored) return KeepPeriodFound::chosen(*SettingsText::readEnum<RetentionPolicy>(*look.keep.stored));
    if (!look.installedAt) return keepingFor(unknownInstallationWait(look.keep.file));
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

// "2026-06-02 14:05" on `calendar`.
std::string localMoment(Instant at, const Calendar& calendar) {
    const LocalDateTime local = calendar.local(at);
    return fmt::format("{} {:02}:{:02}", DayKey::from(local.date).text(), local.hour, local.minute);
}

// "14:05" on `calendar`, with its date where that is not the local date at `now` (a clock set back puts a record's
// moments on another day).
std::string localTime(Instant at, Instant now, const Calendar& calendar) {
    const LocalDateTime local = calendar.local(at);
    if (local.date != calendar.local(now).date) return localMoment(at, calendar);
    return fmt::format("{:02}:{:02}", local.hour, local.minute);
}

// "in 10 minutes", "in 1 hour", "in 24 hours 10 minutes": a wait on a clock set back may last a day.
std::string inHoursAndMinutes(int minutes) {
    const auto count = [](int number, std::string_view unit) {
        return fmt::format("{} {}{}", number, unit, number == 1 ? "" : "s");
    };
    if (minutes < 60) return "in " + count(minutes, "minute");
    const std::string hours = count(minutes / 60, "hour");
    return minutes % 60 == 0 ? "in " + hours : fmt::format("in {} {}", hours, count(minutes % 60, "minute"));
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
        if (!look->text)
            return keepingFor(unsettledWait(fmt::format("the settings file {} held no settings {}", file, when)));
        if (look->writers == FileWriters::some) {
            return keepingFor(
                unsettledWait(fmt::format("the settings file {} was being written by another process {}", file, when)));
        }
    }
    // Only what decides the deletion has to agree: the program's own saves between the reads (the launch noting
    // itself, a choice in Settings) change the text, not the keep period.
    auto found = foundIn(again);
    if (std::holds_alternative<KeepEveryDay>(found)) return found;
    if (foundIn(launch) != found) {
        return keepingFor(unsettledWait(fmt::format("the settings file {} changed after the launch read it", file)));
    }
    return found;
}

StartupDecision startupDeletion(const KeepPeriodFound& found, std::optional<Instant> settingsMadeAt,
                                const std::optional<KeepPeriodHeld>& last, Instant now, const Calendar& calendar) {
    std::optional<CivilDate> madeOn;
    if (found.settingsMadeAt) madeOn = calendar.local(*found.settingsMadeAt).date;
    // The latest clock read, this launch's included, and so when a keep period found anew holds from.
    const Instant latest = heldFrom(last, now);
    KeepPeriodHeld held{
        .found = found, .floor = madeOn, .since = latest, .chosenInProgram = false, .latestClock = latest};
    const bool same = last && sameKeepPeriod(last->found, found);
    // A `since` before the settings were made is none the program wrote for them.
    const bool sinceHolds = same && last->since && !(settingsMadeAt && *last->since < *settingsMadeAt);
    if (same) held.floor = laterFloor(last->floor, madeOn);
    if (sinceHolds) {
        held.since = last->since;
        held.chosenInProgram = last->chosenInProgram;
    }
    std::optional<KeepPeriodHeld> record;
    if (last != held) record = held;

    const RetentionPolicy policy = found.stored.value_or(defaultRetention);
    const double heldS = secondsBetween(*held.since, now);
    if (policy == RetentionPolicy::forever) {
        return {.step = keepingFor(same ? std::string() : keepAllLine(whatChanged(held, last))), .record = record};
    }
    const DeleteOldDays deletion{.policy = policy, .keepBefore = held.floor};
    if (held.chosenInProgram || heldS >= keepPeriodHoldsS) return {.step = deletion, .record = record};
    std::string why = whatChanged(held, last);
    if (same && last->since) {
        why = fmt::format("the keep period {} has been read unchanged only since {}", describe(found, held.floor),
                          localTime(*held.since, now, calendar));
        if (heldS < 0) why += fmt::format(", and the system's clock is behind it, at {}", localMoment(now, calendar));
    }
    // At least one: the wait ends keepPeriodHoldsS after `since`, which may be after `now`.
    const int minutes = clampedTrunc<int>(std::ceil((keepPeriodHoldsS - heldS) / 60.0));
    const std::string actsAt = localTime(addSeconds(now, minutes * 60.0), now, calendar);
    const std::string actsIn = inHoursAndMinutes(minutes);
    return {.step = KeepEveryDay{.line = heldKeepPeriodWait(why, actsAt, actsIn), .waitsFor = deletion},
            .record = record};
}

}  // namespace ostrel
