#pragma once
#include <cstddef>
#include <filesystem>
#include <vector>

#include "Foundation/Files.hpp"
#include "MCP/MCPAuditEntry.hpp"

namespace ostrel {

// The tuning audit log "mcp/audit.jsonl" as read back: the inbox watcher appends to it, the settings window shows
// its newest entries, with or without a watcher.
struct MCPAuditLog {
    static constexpr const char* fileName = "audit.jsonl";
    // The most of the log one look at it reads, from its end, in blocks of blockBytes: ample for the entries the
    // settings show, however long the log has grown.
    static constexpr std::size_t readBoundBytes = std::size_t{1} << 20;
    static constexpr std::size_t blockBytes = std::size_t{64} << 10;

    // The log in `mcpDir` (the support folder plus "mcp").
    static std::filesystem::path in(const std::filesystem::path& mcpDir) { return mcpDir / fileName; }

    // Up to `limit` entries of the log at `log`, newest first; lines that do not decode are skipped. Reads from
    // the end of the log until it has `limit` entries, reaches the start or has read readBoundBytes. A log that
    // cannot be read gives nothing.
    static std::vector<MCPAuditEntry> recent(FileSystem& files, const std::filesystem::path& log, int limit);
};

}  // namespace ostrel
