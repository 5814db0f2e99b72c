/*
 * Keeps the reporter's per-code hourly windows and turns a report into app_error payloads. Each
 * payload carries the error's code, the raw value of its domain, its fatal flag, its message key
 * and a count. The public report only posts; the window logic runs in reportNow on the executor.
 */
#include "Analytics/ErrorReporter.hpp"

namespace ostrel {

namespace {

AppErrorPayload appError(const OstError& error, std::int64_t count) {
    return AppErrorPayload{error.code, std::string(rawValue(error.domain)), error.fatal, error.messageKey, count};
}

}  // namespace

ErrorReporter::ErrorReporter(Analytics& analytics) : analytics_(analytics) {}

void ErrorReporter::report(const OstError& error, Instant now) {
    analytics_.executor().post([this, error, now] { reportNow(error, now); });
}

std::optional<ErrorReporter::HourlyCount> ErrorReporter::window(std::string_view code) const {
    auto found = hourlyCounts_.find(code);
    if (found == hourlyCounts_.end()) return std::nullopt;
    return found->second;
}

std::int64_t ErrorReporter::hourOf(Instant at) {
    // Floor division of the floored seconds equals floor(t / 3600), also before 1970.
    std::int64_t seconds = unixSecondsFloor(at);
    std::int64_t hour = seconds / 3600;
    // Example: one second before 1970 gives -1; -1 / 3600 truncates to 0 with remainder -1, so the
    // hour is lowered to -1.
    if (seconds % 3600 < 0) --hour;
    return hour;
}

void ErrorReporter::reportNow(const OstError& error, Instant now) {
    auto found = hourlyCounts_.find(error.code);
    if (found != hourlyCounts_.end() && hourOf(found->second.windowStart) == hourOf(now)) {
        ++found->second.count;
        return;
    }
    // A window that held only its first occurrence was already fully recorded by that count-1
    // event, so no summary is sent for it.
    if (found != hourlyCounts_.end() && found->second.count >= 2)
        analytics_.trackNow(appError(error, found->second.count), now);
    hourlyCounts_.insert_or_assign(error.code, HourlyCount{now, 1});
    analytics_.trackNow(appError(error, 1), now);
}

}  // namespace ostrel
