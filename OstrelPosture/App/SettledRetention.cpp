#include "App/SettledRetention.hpp"

#include <fmt/format.h>

#include "Settings/SettingsStore.hpp"

namespace ostrel {

namespace {

// What one read found: the keep period, or why none is known.
std::variant<KeepPeriodFound, KeepEveryDay> foundIn(const KeepPeriodLook& look, const Calendar& calendar) {
    if (auto wait = retentionWait(look.keep)) return KeepEveryDay{*wait};
    // retentionWait lets only a keep period this version knows through.
    if (look.keep.stored) return KeepPeriodFound::chosen(*SettingsText::readEnum<RetentionPolicy>(*look.keep.stored));
    if (!look.installedAt) return KeepEveryDay{unknownInstallationWait(look.keep.file)};
    return KeepPeriodFound::byDefault(calendar.local(*look.installedAt).date);
}

}  // namespace

std::variant<KeepPeriodFound, KeepEveryDay> settledKeepPeriod(const KeepPeriodLook& launch,
                                                              const KeepPeriodLook& again, const Calendar& calendar) {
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
    auto found = foundIn(again, calendar);
    if (std::holds_alternative<KeepEveryDay>(found)) return found;
    if (foundIn(launch, calendar) != found) {
        return KeepEveryDay{unsettledWait(fmt::format("the settings file {} changed after the launch read it", file))};
    }
    return found;
}

RetentionStep startupDeletion(const KeepPeriodFound& found, const std::optional<KeepPeriodFound>& last) {
    if (last == found) return DeleteOldDays{.policy = found.stored.value_or(defaultRetention), .keepBefore = found.settingsMadeOn};
    const std::string before = last ? fmt::format("the keep period changed since it was last read or chosen, from {} to {}",
                                                  describe(*last), describe(found))
                                    : fmt::format("no keep period read at an earlier launch is known, and this one "
                                                  "read {}",
                                                  describe(found));
    return KeepEveryDay{heldKeepPeriodWait(before)};
}

}  // namespace ostrel
