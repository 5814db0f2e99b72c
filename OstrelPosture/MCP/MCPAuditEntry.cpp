/*
 * Converts an audit entry to and from a JSON object and one text line; encode serializes toJson
 * and decode parses through fromJson, so both directions share one set of keys.
 */
#include "MCP/MCPAuditEntry.hpp"

namespace ostrel {

OstrelJSON::Json MCPAuditEntry::toJson() const {
    return OstrelJSON::ObjectWriter()
        .date("at", at)
        .field("key", key)
        .optional("value", value)
        .field("approved", approved)
        .field("mode", mode)
        .done();
}

MCPAuditEntry MCPAuditEntry::fromJson(const OstrelJSON::Json& json) {
    // Every field but `value` is read as required; `value` may be missing.
    const OstrelJSON::ObjectReader r(json, "MCPAuditEntry");
    return MCPAuditEntry{.at = r.reqDate("at"),
                         .key = r.reqString("key"),
                         .value = r.optDouble("value"),
                         .approved = r.reqBool("approved"),
                         .mode = r.reqString("mode")};
}

Result<std::string, OstrelJSON::EncodeError> MCPAuditEntry::encode() const {
    return OstrelJSON::serialize(toJson());
}

Result<MCPAuditEntry, OstrelJSON::DecodeError> MCPAuditEntry::decode(std::string_view line) {
    return OstrelJSON::decode<MCPAuditEntry>(line, [](const OstrelJSON::Json& json) { return fromJson(json); });
}

}  // namespace ostrel
