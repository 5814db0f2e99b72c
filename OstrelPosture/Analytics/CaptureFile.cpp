/*
 * Reads back crash and hang capture files and turns their raw return addresses into
 * module-relative frames. readCaptureFolder lists the folder, keeps the names captureKindFromName
 * accepts that are regular files, and passes each text to parseCaptureText. That parser checks the
 * first line, reads the header, collects the hex frames, and resolves them only after reaching the
 * "maps" line. For that, parseMaps reads the rest of the text as /proc/self/maps lines and
 * symbolizeAddress looks up each address. Malformed input gives fewer frames or none, never an
 * exception.
 */
#include "Analytics/CaptureFile.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>

#include "Foundation/Files.hpp"

namespace ostrel {

namespace {

// The next line of `text` from `pos` (without its line feed); advances `pos` past it.
std::optional<std::string_view> nextLine(std::string_view text, std::size_t& pos) {
    // Also ends iteration after a final line without a line feed, so a text ending in "\n" yields
    // no empty last line.
    if (pos >= text.size()) return std::nullopt;
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    // May leave pos at size() + 1 after an unterminated last line; the check above covers it.
    pos = end + 1;
    return line;
}

std::optional<std::uint64_t> parseHex(std::string_view text) {
    std::uint64_t value = 0;
    if (text.empty()) return std::nullopt;
    // from_chars accepts no "0x" prefix, so callers strip it. The whole text must be consumed:
    // "1f" gives 31, "1fz" gives nothing, and a value past 64 bits is an error.
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

// Skips leading spaces and takes text up to the next space; an empty or all-space rest gives an
// empty field and empties rest.
std::string_view nextField(std::string_view& rest) {
    const std::size_t begin = rest.find_first_not_of(' ');
    if (begin == std::string_view::npos) {
        rest = {};
        return {};
    }
    rest.remove_prefix(begin);
    // With no later space, find returns npos and min makes the field run to the end.
    const std::size_t end = std::min(rest.find(' '), rest.size());
    std::string_view field = rest.substr(0, end);
    rest.remove_prefix(end);
    return field;
}

}  // namespace

std::vector<MappedRegion> parseMaps(std::string_view maps) {
    std::vector<MappedRegion> regions;
    std::size_t pos = 0;
    while (auto line = nextLine(maps, pos)) {
        // start-end perms offset dev inode [path]; the path may hold spaces.
        std::string_view rest = *line;
        const std::string_view range = nextField(rest);
        nextField(rest);  // perms
        const std::string_view offset = nextField(rest);
        nextField(rest);                        // dev
        // An empty inode field means the line lacked its first five fields.
        if (nextField(rest).empty()) continue;  // inode: a line cut short
        const std::size_t dash = range.find('-');
        if (dash == std::string_view::npos) continue;
        auto start = parseHex(range.substr(0, dash));
        auto end = parseHex(range.substr(dash + 1));
        auto fileOffset = parseHex(offset);
        // Empty or reversed ranges are skipped, so every region kept has start < end.
        if (!start || !end || !fileOffset || *end <= *start) continue;
        // The path begins after the spaces that follow the inode, with inner spaces kept;
        // anonymous mappings get an empty path.
        const std::size_t pathBegin = rest.find_first_not_of(' ');
        std::string path = pathBegin == std::string_view::npos ? std::string() : std::string(rest.substr(pathBegin));
        regions.push_back({*start, *end, *fileOffset, std::move(path)});
    }
    return regions;
}

std::string symbolizeAddress(std::uint64_t address, const std::vector<MappedRegion>& regions) {
    for (const MappedRegion& region : regions) {
        if (address < region.start || address >= region.end || region.path.empty()) continue;
        // Kernel-named regions keep their name and an offset from the region start: 0x7000 in
        // [vdso] at 0x6000 gives "[vdso] +0x1000".
        if (region.path.front() == '[') return fmt::format("{} +0x{:x}", region.path, address - region.start);
        std::string_view name = region.path;
        // A deleted file is listed as "<path> (deleted)"; its name is still the name.
        constexpr std::string_view deleted = " (deleted)";
        if (name.ends_with(deleted)) name.remove_suffix(deleted.size());
        // With no slash, rfind gives npos, and npos + 1 wraps to 0, keeping the whole name.
        name = name.substr(name.rfind('/') + 1);
        // Example: 0x401234 in 0x400000-0x500000 mapped at offset 0x1000 of /usr/bin/app gives
        // "app +0x2234".
        return fmt::format("{} +0x{:x}", name, address - region.start + region.fileOffset);
    }
    return fmt::format("??? +0x{:x}", address);
}

std::optional<CrashKind> captureKindFromName(std::string_view fileName) {
    if (!fileName.ends_with(".txt")) return std::nullopt;
    if (fileName.starts_with("crash-")) return CrashKind::crash;
    if (fileName.starts_with("hang-")) return CrashKind::hang;
    return std::nullopt;
}

CapturedReport parseCaptureText(std::string_view text, CrashKind kind) {
    CapturedReport report;
    report.kind = kind;
    std::size_t pos = 0;
    // A wrong or missing first line gives an empty report that carries only the kind.
    if (nextLine(text, pos) != std::optional<std::string_view>("ostrel-diagnostic 1")) return report;
    // Header lines up to "frames".
    for (;;) {
        auto line = nextLine(text, pos);
        if (!line) return report;
        if (*line == "frames") break;
        // A repeated key overwrites the earlier value; the "kind" line is ignored, because the
        // kind comes from the file name.
        if (line->starts_with("version ")) report.appVersion = std::string(line->substr(8));
        if (line->starts_with("os ")) report.osVersion = std::string(line->substr(3));
    }
    std::vector<std::uint64_t> addresses;
    for (;;) {
        auto line = nextLine(text, pos);
        if (!line) return report;  // cut off before the maps: nothing can be symbolised
        if (*line == "maps") break;
        // Frames are added only at the very end, so any stray line here leaves the report with no
        // frames.
        if (!line->starts_with("0x")) return report;
        auto address = parseHex(line->substr(2));
        if (!address) return report;
        addresses.push_back(*address);
    }
    // pos may pass the end of the text; min keeps substr from throwing.
    const std::vector<MappedRegion> regions = parseMaps(text.substr(std::min(pos, text.size())));
    for (std::uint64_t address : addresses) report.frames.push_back(symbolizeAddress(address, regions));
    return report;
}

std::vector<CaptureFileEntry> readCaptureFolder(const std::filesystem::path& diagnosticsDir) {
    FileSystem& files = FileSystem::real();
    auto names = files.list(diagnosticsDir);
    if (!names) return {};
    std::vector<std::string> sorted = names.value();
    // Sorting makes the order independent of how the file system lists the names.
    std::sort(sorted.begin(), sorted.end());
    std::vector<CaptureFileEntry> entries;
    for (const std::string& name : sorted) {
        auto kind = captureKindFromName(name);
        if (!kind) continue;
        const std::filesystem::path path = diagnosticsDir / name;
        std::error_code ec;
        // symlink_status does not follow links, so a symlink with a capture name is skipped, and
        // an error status is never a regular file.
        if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ec))) continue;
        auto text = files.readFile(path, ReadLimit::recordBytes);
        // An unreadable file still gets an entry, parsed from empty text, so it has no frames.
        entries.push_back({path, parseCaptureText(text ? std::string_view(text.value()) : std::string_view(), *kind)});
    }
    return entries;
}

}  // namespace ostrel
