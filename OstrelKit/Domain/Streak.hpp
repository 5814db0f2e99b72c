#pragma once
#include <vector>

#include "Domain/DayLedger.hpp"

namespace ostrel {

// The run of qualifying days that ends today (or yesterday while today has not qualified yet) and the
// longest run among the given ledgers. A day qualifies with at least an hour monitored, at least 60 %
// of it healthy. Ledgers may come in any order and repeat a day. Days are stepped on the Gregorian
// calendar in UTC, so the result does not depend on the user's zone or daylight-saving changes.
StreakInfo streak(const std::vector<DayLedger>& from, DayKey today);

}  // namespace ostrel
