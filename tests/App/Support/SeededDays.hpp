#pragma once
// Day files an earlier run of the application would have left in a support folder.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "Store/CalibrationStore.hpp"
#include "Store/DayStore.hpp"

namespace ostrel::test {

// Stores a day `daysAgo` days before today (UTC, as the launched application counts it) and returns its file.
inline std::filesystem::path storeDayBefore(const std::filesystem::path& support, int daysAgo) {
    using namespace std::chrono;
    const year_month_day date{floor<days>(system_clock::now()) - days(daysAgo)};
    const DayKey key{static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
                     static_cast<int>(static_cast<unsigned>(date.day()))};
    CalibrationStore calibration(support / CalibrationStore::fileName);
    DayStore store(support / "days", calibration);
    EXPECT_TRUE(store.save(DayLedger::fresh("SEEDED-DEVICE", key, FatigueState::zero(key))));
    return support / "days" / DayStore::fileName(key);
}

}  // namespace ostrel::test
