#pragma once
#include <optional>

#include "Analytics/Analytics.hpp"
#include "Foundation/Clock.hpp"
#include "Settings/SettingsFile.hpp"

namespace ostrel {

// The installation moment as stored under "ostrel.installedAt": ISO 8601 in UTC with milliseconds
// ("2026-03-02T09:00:00.000Z"), since the settings file keeps only text.
QString installedAtText(Instant at);
// A stored installation moment: that text form (any ISO 8601 date and time Qt reads) or a date-time value;
// nothing for anything else.
std::optional<Instant> readInstalledAt(const QVariant& stored);

// Notes one launch in the settings at `now`: "ostrel.launchedBefore" becomes true, and "ostrel.installedAt" is
// written as `now` when the read has no date there, and saved only where the file holds no date there when the save is
// made: a date another process wrote after the read stays. Returns what "app_launched" says about this launch: whether it is the
// first, and the whole days since installation (truncated toward zero).
AppLaunchedPayload noteLaunch(SettingsFile& settings, Instant now);

// Notes the launch at the clock's current moment and records "app_launched" at that moment.
void trackLaunch(SettingsFile& settings, Analytics& analytics, const Clock& clock);

}  // namespace ostrel
