#include "MCP/MCPAuditLog.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace ostrel {

std::vector<MCPAuditEntry> MCPAuditLog::recent(FileSystem& files, const std::filesystem::path& log, int limit) {
    std::vector<MCPAuditEntry> newestFirst;
    if (limit <= 0) return newestFirst;
    const auto identity = files.identify(log);
    if (!identity || identity.value().sizeBytes <= 0) return newestFirst;
    // The log only grows: read it from its end, one block at a time, and stop as soon as the newest
    // `limit` good lines are in or readBoundBytes have been read.
    std::uint64_t blockEnd = static_cast<std::uint64_t>(identity.value().sizeBytes);
    std::size_t readBytes = 0;
    std::string partial;  // the start of a line whose beginning lies in an earlier block
    auto take = [&](std::string_view line) {
        if (line.empty()) return;
        if (auto entry = MCPAuditEntry::decode(line)) newestFirst.push_back(std::move(entry).value());
    };
    while (blockEnd > 0 && std::ssize(newestFirst) < limit && readBytes < readBoundBytes) {
        const std::size_t length =
            static_cast<std::size_t>(std::min<std::uint64_t>({blockEnd, blockBytes, readBoundBytes - readBytes}));
        const std::uint64_t blockStart = blockEnd - length;
        auto block = files.readRange(log, blockStart, length);
        if (!block) break;
        readBytes += length;
        std::string text = std::move(block).value();
        text += partial;
        // The first line of a block that does not start the file may be cut: keep it for the next block.
        std::size_t firstComplete = 0;
        if (blockStart > 0) {
            const auto newline = std::find(text.begin(), text.end(), '\n');
            firstComplete = static_cast<std::size_t>(newline - text.begin()) + (newline == text.end() ? 0 : 1);
        }
        partial = text.substr(0, firstComplete);
        std::string_view complete = std::string_view(text).substr(firstComplete);
        if (!complete.empty() && complete.back() == '\n') complete.remove_suffix(1);
        while (!complete.empty() && std::ssize(newestFirst) < limit) {
            const std::size_t newline = complete.rfind('\n');
            const std::size_t from = newline == std::string_view::npos ? 0 : newline + 1;
            take(complete.substr(from));
            complete = newline == std::string_view::npos ? std::string_view{} : complete.substr(0, newline);
        }
        blockEnd = blockStart;
    }
    return newestFirst;
}

}  // namespace ostrel
