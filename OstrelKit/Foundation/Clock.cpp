/*
 * Reads the system wall clock at nanosecond precision and keeps one process-wide instance for
 * default wiring.
 */
#include "Foundation/Clock.hpp"

namespace ostrel {

Instant SystemClock::now() const {
    return std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now());
}

const SystemClock& SystemClock::shared() {
    static const SystemClock clock;
    return clock;
}

}  // namespace ostrel
