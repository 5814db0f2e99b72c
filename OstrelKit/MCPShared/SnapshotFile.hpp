#pragma once
#include <filesystem>
#include <optional>
#include <string_view>

#include "Analytics/ErrorValues.hpp"
#include "Foundation/Files.hpp"
#include "Foundation/Result.hpp"
#include "Foundation/Time.hpp"
#include "MCPShared/MCPSnapshot.hpp"

// The snapshot file shared by the application (one writer) and any number of MCP servers (readers).
namespace ostrel {

// "mcp/snapshot.json" below the support folder.
std::filesystem::path mcpSnapshotPath(const std::filesystem::path& supportDir);

// Replaces the file in one step (the kit's writer: a fresh temporary, mode 0600, renamed over the target), creating
// missing folders (0700). Every failure, an unencodable snapshot included, is writeFailed; the
// previous file is then left as it was.
Result<Unit, StoreError> writeMCPSnapshot(const MCPSnapshot& snapshot, const std::filesystem::path& target,
                                          FileSystem& files = FileSystem::real());

// Replaces the file with the disabled marker, the same way.
Result<Unit, StoreError> writeMCPDisabledMarker(const std::filesystem::path& target,
                                                FileSystem& files = FileSystem::real());

// Whether the file's text is the disabled marker as readers recognise it: valid UTF-8 that holds
// "disabled":true (exactly so, without blanks) anywhere.
bool isDisabledMarkerText(std::string_view text);

// Whether a snapshot is at most Tuning::snapshotStaleAfterS seconds older than `now` (one dated in
// the future counts as fresh). The age counts from the whole second the file records.
bool isFresh(const MCPSnapshot& snapshot, Instant now);

// The snapshot in `text` when it decodes and is fresh; nothing otherwise.
std::optional<MCPSnapshot> freshSnapshot(std::string_view text, Instant now);

// The file's text, read as every reader of the snapshot reads it: a regular file of at most
// ReadLimit::recordBytes, never blocking.
Result<std::string, FileError> readSnapshotText(const std::filesystem::path& from,
                                                const FileSystem& files = FileSystem::real());

// Reads the file and applies freshSnapshot; a missing or unreadable file gives nothing. Never reports why.
std::optional<MCPSnapshot> loadSnapshot(const std::filesystem::path& from, Instant now,
                                        const FileSystem& files = FileSystem::real());

}  // namespace ostrel
