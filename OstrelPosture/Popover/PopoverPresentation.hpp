#pragma once
#include <QLocale>
#include <string>

#include "Domain/DayLedger.hpp"
#include "Domain/RunConditions.hpp"
#include "Foundation/Calendar.hpp"

namespace ostrel {

// The popover's two computed lines. Pure: the pause line reads local time from the calendar it is given and the
// before-noon and after-noon words of the locale.
struct PopoverPresentation {
    // "Healthy 2 h 2 m · nudges 5 · unloads 2"; below an hour only the minutes, seconds never.
    static std::string statsLine(const DayLedger& ledger);
    // "Paused until 3:05 PM" (12-hour clock, "h:mm a"), or "Paused until tomorrow".
    static std::string pausedUntilText(const PauseEnd& end, const Calendar& calendar = SystemCalendar::shared(),
                                       const QLocale& locale = QLocale::system());
    // "h:mm a" of an instant.
    static std::string clockTime12(Instant at, const Calendar& calendar, const QLocale& locale);
};

}  // namespace ostrel
