/*
 * Takes one look at the settings file for the keep period: first who has it open for writing, then
 * its contents. The keep period is worked out even when the file holds no settings, from an empty
 * map. The text and the installed moment are filled in only when the read holds settings.
 */
#include "App/KeepPeriodLook.hpp"

#include "App/LaunchTracking.hpp"
#include "Settings/SettingsFile.hpp"

namespace ostrel {

KeepPeriodLook lookAtKeepPeriod(const std::filesystem::path& file, FileSystem& files, const SettingsCheck& check,
                                const WriterCopies& copies) {
    KeepPeriodLook look{.writers = writersOf(file, files),
                        .text = std::nullopt,
                        .keep = {},
                        .installedAt = std::nullopt};
    const auto read = readSettingsFile(file, files);
    const QVariantMap none;
    const bool holdsSettings = !readsNoSettings(read) && read;
    look.keep = keepPeriodIn(file, holdsSettings ? read.value().values : none,
                             holdsSettings && read.value().skipsLines, check, copies);
    if (!holdsSettings) return look;
    look.text = read.value().text;
    look.installedAt = readInstalledAt(read.value().values.value(QString::fromLatin1(SettingsKey::installedAt)));
    return look;
}

}  // namespace ostrel
