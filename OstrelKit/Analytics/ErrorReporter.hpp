#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "Analytics/Analytics.hpp"
#include "Analytics/ErrorValues.hpp"
#include "Foundation/Time.hpp"

namespace ostrel {

// Turns reportable errors into app_error events, at most one per code in each clock hour of UTC.
// The first occurrence in an hour is recorded at once with count 1; later ones in that hour are
// only counted. When the code comes back in a later hour and that count reached 2, a summary
// carrying the count is recorded just before the new hour's count-1 event. Each report is one job
// on the hub's executor, so its lookup, update and recording cannot interleave with another report.
// Like the hub, the reporter must outlive the jobs it posted.
class ErrorReporter {
public:
    // The window of one code: when its first occurrence in the current hour happened, and how many
    // occurrences the window has seen, the first included.
    struct HourlyCount {
        Instant windowStart;
        std::int64_t count = 0;
        bool operator==(const HourlyCount&) const = default;
    };

    explicit ErrorReporter(Analytics& analytics);
    ErrorReporter(const ErrorReporter&) = delete;
    ErrorReporter& operator=(const ErrorReporter&) = delete;

    // Posts the report; may be called from any thread.
    void report(const OstError& error, Instant now);

    // The window of `code`, if it was ever reported. Only from a job on the executor (or while it is idle).
    std::optional<HourlyCount> window(std::string_view code) const;

    // floor(unix seconds / 3600): the clock hour of UTC that `at` falls in.
    static std::int64_t hourOf(Instant at);

private:
    void reportNow(const OstError& error, Instant now);

    Analytics& analytics_;
    // One entry per code reported during the process's life; never removed.
    std::map<std::string, HourlyCount, std::less<>> hourlyCounts_;
};

}  // namespace ostrel
