#include "MCPShared/SnapshotFile.hpp"

#include "Domain/Tuning.hpp"

namespace ostrel {

namespace {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t extra;
        unsigned lowest;
        unsigned code;
        if ((c & 0xE0) == 0xC0) {
            extra = 1, lowest = 0x80, code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2, lowest = 0x800, code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3, lowest = 0x10000, code = c & 0x07;
        } else {
            return false;
        }
        if (i + extra >= text.size()) return false;
        for (size_t k = 1; k <= extra; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

}  // namespace

std::filesystem::path mcpSnapshotPath(const std::filesystem::path& supportDir) {
    return supportDir / "mcp" / "snapshot.json";
}

Result<Unit, StoreError> writeMCPSnapshot(const MCPSnapshot& snapshot, const std::filesystem::path& target,
                                          FileSystem& files) {
    auto bytes = snapshot.encode();
    if (!bytes) return failure(StoreError::writeFailed());
    if (!files.writeAtomically(target, bytes.value())) return failure(StoreError::writeFailed());
    return Unit{};
}

Result<Unit, StoreError> writeMCPDisabledMarker(const std::filesystem::path& target, FileSystem& files) {
    if (!files.writeAtomically(target, MCPSnapshot::disabledMarker)) return failure(StoreError::writeFailed());
    return Unit{};
}

bool isDisabledMarkerText(std::string_view text) {
    return text.find(MCPSnapshot::disabledNeedle) != std::string_view::npos && isValidUtf8(text);
}

bool isFresh(const MCPSnapshot& snapshot, Instant now) {
    return secondsBetween(snapshot.updatedAt, now) <= Tuning::snapshotStaleAfterS;
}

std::optional<MCPSnapshot> freshSnapshot(std::string_view text, Instant now) {
    auto decoded = MCPSnapshot::decode(text);
    if (!decoded || !isFresh(decoded.value(), now)) return std::nullopt;
    return std::move(decoded).value();
}

Result<std::string, FileError> readSnapshotText(const std::filesystem::path& from, const FileSystem& files) {
    return files.readFile(from, ReadLimit::recordBytes);
}

std::optional<MCPSnapshot> loadSnapshot(const std::filesystem::path& from, Instant now, const FileSystem& files) {
    auto text = readSnapshotText(from, files);
    if (!text) return std::nullopt;
    return freshSnapshot(text.value(), now);
}

}  // namespace ostrel
