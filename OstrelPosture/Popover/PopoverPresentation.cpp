/*
 * Formats the popover's stats line from a day ledger and its pause line from a pause end, turning
 * an instant into a 12-hour clock time with the calendar's local hour and minute and the locale's
 * before-noon or after-noon word.
 */
#include "Popover/PopoverPresentation.hpp"

#include <fmt/format.h>

#include "Copy/Copy.hpp"
#include "Foundation/Result.hpp"

namespace ostrel {

std::string PopoverPresentation::statsLine(const DayLedger& ledger) {
    const int healthyS = ledger.healthySeconds;
    // Integer division drops the seconds: 7320 s gives 2 h and (7320 % 3600) / 60 = 2 m, so "2 h 2
    // m", while 3599 s stays below the hour branch and gives "59 m".
    const std::string duration = healthyS >= 3600 ? fmt::format("{} h {} m", healthyS / 3600, (healthyS % 3600) / 60)
                                                  : fmt::format("{} m", healthyS / 60);
    return fmt::format("Healthy {} · nudges {} · unloads {}", duration, ledger.nudgesShown, ledger.unloads);
}

std::string PopoverPresentation::clockTime12(Instant at, const Calendar& calendar, const QLocale& locale) {
    const LocalDateTime local = calendar.local(at);
    // Midnight (0) and noon (12) both read 12; 13 reads 1.
    const int hour12 = local.hour % 12 == 0 ? 12 : local.hour % 12;
    // Hour 12 already takes the after-noon word, so 12:30 reads as 12:30 with the locale's pm
    // text.
    const QString marker = local.hour < 12 ? locale.amText() : locale.pmText();
    return fmt::format("{}:{:02d} {}", hour12, local.minute, marker.toStdString());
}

std::string PopoverPresentation::pausedUntilText(const PauseEnd& end, const Calendar& calendar, const QLocale& locale) {
    // Only a pause ending at an instant needs the clock and locale; the tomorrow case is a fixed
    // sentence.
    return std::visit(
        overloaded{
            [&](const PauseEnd::At& at) { return Copy::pausedUntil(clockTime12(at.at, calendar, locale)); },
            [](const PauseEnd::UntilTomorrow&) { return std::string("Paused until tomorrow"); },
        },
        end.value);
}

}  // namespace ostrel
