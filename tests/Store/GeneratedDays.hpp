#pragma once
// Full days of made-up monitoring: every five-minute bucket of the day filled, loads with long
// fractions, absent loads and every state, so exports and readers meet what a year of use leaves.
#include <string>

#include "Domain/DayLedger.hpp"

namespace ostrel::test {

inline DayLedger generatedDay(const DayKey& key, int seed) {
    DayLedger ledger = DayLedger::fresh("device-" + std::to_string(seed % 3), key, FatigueState::zero(key));
    ledger.rev = 1 + seed % 7;
    ledger.monitoredSeconds = 3600 + 37 * seed;
    ledger.healthySeconds = 1800 + 11 * seed;
    ledger.nudgesShown = seed % 5;
    constexpr BucketState states[] = {BucketState::good,  BucketState::watch, BucketState::heavy, BucketState::away,
                                      BucketState::paused, BucketState::off,   BucketState::unknown};
    for (int minute = 0; minute < 24 * 60; minute += 5) {
        const int n = minute / 5 + seed;
        Bucket5m bucket{minute, std::nullopt, std::nullopt, states[n % 7], n % 43};
        if (n % 11 != 0) {
            bucket.avgKg = 4.5 + (n % 97) / 3.0;
            bucket.maxKg = *bucket.avgKg + (n % 13) / 7.0;
        }
        ledger.buckets.push_back(bucket);
    }
    return ledger;
}

}  // namespace ostrel::test
