/*
 * Handles the snapshot file: its path below the support folder, atomic replacement by either a
 * snapshot or the disabled marker, and reading. Readers call loadSnapshot, which reads the text
 * through readSnapshotText and then passes it to freshSnapshot. That decodes the text and keeps it
 * only if isFresh accepts its age.
 */
#include "MCPShared/SnapshotFile.hpp"

#include "Domain/Tuning.hpp"
#include "Foundation/Utf8.hpp"

namespace ostrel {

std::filesystem::path mcpSnapshotPath(const std::filesystem::path& supportDir) {
    return supportDir / "mcp" / "snapshot.json";
}

Result<Unit, StoreError> writeMCPSnapshot(const MCPSnapshot& snapshot, const std::filesystem::path& target,
                                          FileSystem& files) {
    auto bytes = snapshot.encode();
    // An encode failure and a write failure both map to writeFailed, so the caller cannot tell
    // them apart.
    if (!bytes) return failure(StoreError::writeFailed());
    if (!files.writeAtomically(target, bytes.value())) return failure(StoreError::writeFailed());
    return Unit{};
}

Result<Unit, StoreError> writeMCPDisabledMarker(const std::filesystem::path& target, FileSystem& files) {
    if (!files.writeAtomically(target, MCPSnapshot::disabledMarker)) return failure(StoreError::writeFailed());
    return Unit{};
}

bool isDisabledMarkerText(std::string_view text) {
    // The cheap substring search runs first; the text also has to be valid UTF-8 as a whole.
    return text.find(MCPSnapshot::disabledNeedle) != std::string_view::npos && isValidUtf8(text);
}

bool isFresh(const MCPSnapshot& snapshot, Instant now) {
    // The age is negative for a snapshot dated after now, so it always passes the test.
    return secondsBetween(snapshot.updatedAt, now) <= Tuning::snapshotStaleAfterS;
}

std::optional<MCPSnapshot> freshSnapshot(std::string_view text, Instant now) {
    auto decoded = MCPSnapshot::decode(text);
    // A snapshot that does not decode and one that is stale both give nothing.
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
