#pragma once
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Domain/Tuning.hpp"
#include "Foundation/Files.hpp"
#include "Foundation/Time.hpp"

namespace ostrel {

// What the application reads of one request file: "key" (a string, required), "requested_at" (a date,
// optional) and "value" (a finite number; any other JSON type or null means none).
struct InboxRequest {
    std::string key;
    std::optional<Instant> requestedAt;  // absent also when the text is not an internet date-time
    std::optional<double> value;

    // Requests older than this many seconds when a sweep finds them are turned down unasked.
    static constexpr double maxAgeS = 600;
    bool expiredAt(Instant now) const { return requestedAt && secondsBetween(*requestedAt, now) > maxAgeS; }

    // Nothing for a malformed request: not JSON, not an object, no string "key", or a "value" that is a
    // number but not finite (it could not be recorded).
    static std::optional<InboxRequest> parse(std::string_view text);

    bool operator==(const InboxRequest&) const = default;
};

// The tunables a request's key names: all nine in their order for "all", else the one whose snake-case
// name equals the key exactly; nothing when no tunable matches.
std::optional<std::vector<TuningKey>> requestedTuningKeys(std::string_view key);

// Reads one request file of the inbox, which only the MCP server writes. Refuses what is not a plain
// file of at most `maxBytes`: a symbolic link (never followed), a FIFO, a device or a folder, and a
// file that is or grows larger. Never blocks on what it opens. Nothing when the file cannot be read.
std::optional<std::string> readRequestFile(FileSystem& files, const std::filesystem::path& path);

inline constexpr std::size_t requestFileMaxBytes = ReadLimit::smallFileBytes;

}  // namespace ostrel
