#include "App/LaunchTracking.hpp"

#include <QDateTime>

#include "Foundation/Calendar.hpp"
#include "Foundation/Numbers.hpp"
#include "Settings/SettingsStore.hpp"

namespace ostrel {

namespace {

std::int64_t unixMilliseconds(Instant at) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
}

}  // namespace

QString installedAtText(Instant at) {
    return QDateTime::fromMSecsSinceEpoch(unixMilliseconds(at), Qt::UTC).toString(Qt::ISODateWithMs);
}

std::optional<Instant> readInstalledAt(const QVariant& stored) {
    QDateTime moment;
    if (stored.typeId() == QMetaType::QDateTime) {
        moment = stored.toDateTime();
    } else if (auto text = SettingsText::readText(stored)) {
        moment = QDateTime::fromString(QString::fromStdString(*text), Qt::ISODateWithMs);
    }
    if (!moment.isValid()) return std::nullopt;
    // A moment the clock cannot hold (the year 9999, say) is as unusable as a malformed one.
    return instantIfHeld(
        std::chrono::sys_time<std::chrono::milliseconds>(std::chrono::milliseconds(moment.toMSecsSinceEpoch())));
}

AppLaunchedPayload noteLaunch(SettingsFile& settings, Instant now) {
    const bool launchedBefore = SettingsText::readFlag(settings.value(SettingsKey::launchedBefore));
    settings.store(SettingsKey::launchedBefore, true);
    std::optional<Instant> installedAt = readInstalledAt(settings.value(SettingsKey::installedAt));
    if (!installedAt) {
        installedAt = now;
        // Only where the file has none when the save is made: the read may have been a part of the file, and the
        // moment the settings were made decides which old days may be deleted.
        settings.storeWhereAbsent(SettingsKey::installedAt, installedAtText(now),
                                  [](const QVariant& stored) { return readInstalledAt(stored).has_value(); });
    }
    const double days = secondsBetween(*installedAt, now) / secondsPerDay;
    return AppLaunchedPayload{.firstLaunch = !launchedBefore, .daysSinceInstall = clampedTrunc(days)};
}

void trackLaunch(SettingsFile& settings, Analytics& analytics, const Clock& clock) {
    const Instant now = clock.now();
    analytics.track(noteLaunch(settings, now), now);
}

}  // namespace ostrel
