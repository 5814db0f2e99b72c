#pragma once
// Day files an earlier run of the application would have left in a support folder.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "Store/CalibrationStore.hpp"
#include "Store/DayStore.hpp"

namespace ostrel::test {

// The day `daysAgo` days before today (UTC, as the launched application counts it).
inline DayKey dayBefore(int daysAgo) {
    using namespace std::chrono;
    const year_month_day date{floor<days>(system_clock::now()) - days(daysAgo)};
    return DayKey{static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
                  static_cast<int>(static_cast<unsigned>(date.day()))};
}

// The device a seeded day was recorded on.
inline constexpr const char* seededDevice = "SEEDED-DEVICE";

// Stores a day `daysAgo` days before today with `monitoredSeconds` of watching, all of it healthy, and returns its
// file.
inline std::filesystem::path storeDayBefore(const std::filesystem::path& support, int daysAgo,
                                            int monitoredSeconds = 0) {
    const DayKey key = dayBefore(daysAgo);
    CalibrationStore calibration(support / CalibrationStore::fileName);
    DayStore store(support / "days", calibration);
    DayLedger day = DayLedger::fresh(seededDevice, key, FatigueState::zero(key));
    day.monitoredSeconds = monitoredSeconds;
    day.healthySeconds = monitoredSeconds;
    EXPECT_TRUE(store.save(day));
    return support / "days" / DayStore::fileName(key);
}

}  // namespace ostrel::test
