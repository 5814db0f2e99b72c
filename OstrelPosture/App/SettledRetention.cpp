#include "App/SettledRetention.hpp"

#include <fmt/format.h>

#include "App/LaunchTracking.hpp"
#include "Settings/SettingsFile.hpp"

namespace ostrel {

KeepPeriodLook lookAtKeepPeriod(const std::filesystem::path& file, FileSystem& files, const SettingsCheck& check,
                                Instant at) {
    KeepPeriodLook look{.at = at,
                        .identity = identityOf(file, files),
                        .writers = writersOf(file, files),
                        .text = std::nullopt,
                        .keep = {},
                        .installedAt = std::nullopt};
    const auto read = readSettingsFile(file, files);
    const QVariantMap none;
    const bool holdsSettings = !readsNoSettings(read) && read;
    look.keep = keepPeriodIn(file, holdsSettings ? read.value().values : none,
                             holdsSettings && read.value().skipsLines, check);
    if (!holdsSettings) return look;
    look.text = read.value().text;
    look.installedAt = readInstalledAt(read.value().values.value(QString::fromLatin1(SettingsKey::installedAt)));
    return look;
}

RetentionStep settledRetention(const KeepPeriodLook& launch, const KeepPeriodLook& again,
                               std::chrono::milliseconds settle) {
    const std::string file = again.keep.file.string();
    const double apartS = secondsBetween(launch.at, again.at);
    if (apartS < std::chrono::duration<double>(settle).count()) {
        return KeepEveryDay{unsettledWait(
            fmt::format("the settings file {} was read again too soon after the launch read it", file))};
    }
    for (const KeepPeriodLook* look : {&launch, &again}) {
        const std::string_view when = look == &launch ? "as the launch read it" : "when read again";
        if (!look->text) return KeepEveryDay{unsettledWait(fmt::format("the settings file {} held no settings {}", file, when))};
        if (look->writers == FileWriters::some) {
            return KeepEveryDay{
                unsettledWait(fmt::format("the settings file {} was being written by another process {}", file, when))};
        }
    }
    if (!launch.identity || launch.identity != again.identity || launch.text != again.text) {
        return KeepEveryDay{unsettledWait(fmt::format("the settings file {} changed after the launch read it", file))};
    }
    if (auto wait = retentionWait(again.keep)) return KeepEveryDay{*wait};
    if (again.keep.stored) {
        // retentionWait lets only a keep period this version knows through.
        return DeleteOldDays{.policy = *SettingsText::readEnum<RetentionPolicy>(*again.keep.stored),
                             .notBefore = std::nullopt};
    }
    if (!again.installedAt) return KeepEveryDay{unknownInstallationWait(again.keep.file)};
    return DeleteOldDays{.policy = defaultRetention, .notBefore = again.installedAt};
}

}  // namespace ostrel
