#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "Analytics/OstrelJSON.hpp"
#include "Foundation/Result.hpp"
#include "Foundation/Time.hpp"

namespace ostrel {

// One line of the tuning audit log "mcp/audit.jsonl": when a request was decided, its key and value as read,
// the decision and how it came about.
struct MCPAuditEntry {
    // How the decision came about.
    static constexpr std::string_view modeAuto = "auto";           // automatic approval, applied
    static constexpr std::string_view modePrompt = "prompt";       // the user answered the alert
    static constexpr std::string_view modeTimeout = "timeout";     // older than the inbox's age limit
    static constexpr std::string_view modeResetAll = "reset_all";  // the settings pane reset every tunable

    Instant at;
    std::string key;  // "all" or a tunable's snake-case name
    std::optional<double> value;
    bool approved = false;
    std::string mode;

    // Keys "approved", "at", "key", "mode" and "value" (left out without a value).
    OstrelJSON::Json toJson() const;
    static MCPAuditEntry fromJson(const OstrelJSON::Json& json);

    // One log line without its line feed: compact, keys sorted. Fails on a non-finite value.
    Result<std::string, OstrelJSON::EncodeError> encode() const;
    static Result<MCPAuditEntry, OstrelJSON::DecodeError> decode(std::string_view line);

    bool operator==(const MCPAuditEntry&) const = default;
};

}  // namespace ostrel
