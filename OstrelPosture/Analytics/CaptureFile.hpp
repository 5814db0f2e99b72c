#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Analytics/ErrorValues.hpp"

namespace ostrel {

// One mapping of a saved /proc/self/maps.
struct MappedRegion {
    std::uint64_t start = 0;
    std::uint64_t end = 0;  // exclusive
    std::uint64_t fileOffset = 0;
    std::string path;  // empty for anonymous memory; "[vdso]" and the like as the kernel names them
    bool operator==(const MappedRegion&) const = default;
};

// The lines of a maps text that parse; others are skipped.
std::vector<MappedRegion> parseMaps(std::string_view maps);

// "<module file name> +0x<offset in that file>" (no "/" anywhere), "[vdso] +0x<offset>" for the kernel's
// named regions, and "??? +0x<address>" for an address that no named mapping holds.
std::string symbolizeAddress(std::uint64_t address, const std::vector<MappedRegion>& regions);

// A capture file read back (the format is described in CrashCapture.hpp).
struct CapturedReport {
    CrashKind kind = CrashKind::crash;
    std::optional<std::string> osVersion;   // none when the file does not say
    std::optional<std::string> appVersion;  // none when the file does not say
    std::vector<std::string> frames;        // symbolised; empty when the file cannot be parsed
    bool operator==(const CapturedReport&) const = default;
};

// The kind that a capture file's name announces; nothing for a file that is not a capture file.
std::optional<CrashKind> captureKindFromName(std::string_view fileName);

// Parses one file's text. A text that breaks the format gives no frames, but keeps whatever header
// lines it could read, so the report can still be made.
CapturedReport parseCaptureText(std::string_view text, CrashKind kind);

struct CaptureFileEntry {
    std::filesystem::path path;
    CapturedReport report;
};

// Every capture file of the folder, crashes and hangs alike, in name order (the oldest first within a
// second); unreadable ones count as unparsable. A missing folder has none.
std::vector<CaptureFileEntry> readCaptureFolder(const std::filesystem::path& diagnosticsDir);

}  // namespace ostrel
