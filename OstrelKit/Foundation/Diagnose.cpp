#include "Foundation/Diagnose.hpp"

#include <unistd.h>

#include <mutex>
#include <optional>
#include <set>
#include <string>

#include <fmt/format.h>

#include "Foundation/Utf8.hpp"

namespace ostrel {

namespace {

// The code point of a three-byte sequence that reorders or breaks the text around it without showing itself:
// the bidirectional embeddings and overrides (U+202A to U+202E), the isolates (U+2066 to U+2069) and the line
// and paragraph separators (U+2028, U+2029). Such a mark can make a quoted name read as another.
std::optional<unsigned> invisibleFormatting(std::string_view sequence) {
    if (sequence.size() != 3) return std::nullopt;
    const unsigned point = (static_cast<unsigned char>(sequence[0]) & 0x0fu) << 12 |
                           (static_cast<unsigned char>(sequence[1]) & 0x3fu) << 6 |
                           (static_cast<unsigned char>(sequence[2]) & 0x3fu);
    if ((point >= 0x2028 && point <= 0x202e) || (point >= 0x2066 && point <= 0x2069)) return point;
    return std::nullopt;
}

}  // namespace

void diagnose(std::string_view area, std::string_view text) {
    std::string line;
    line.reserve(area.size() + text.size() + 3);
    line.append(area).append(": ").append(text).push_back('\n');
    // One write per line, so lines from several threads never interleave.
    const char* p = line.data();
    size_t left = line.size();
    while (left > 0) {
        ssize_t n = ::write(STDERR_FILENO, p, left);
        if (n <= 0) return;
        p += n;
        left -= static_cast<size_t>(n);
    }
}

bool diagnoseOnce(std::string_view onceKey, std::string_view area, std::string_view text) {
    static std::mutex mutex;
    static std::set<std::string, std::less<>> seen;
    {
        std::lock_guard lock(mutex);
        if (!seen.emplace(onceKey).second) return false;
    }
    diagnose(area, text);
    return true;
}

std::string quotedText(std::string_view text) {
    std::string quoted = "\"";
    for (std::size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        const std::size_t length = utf8SequenceLength(text, at);
        if (length == 0) {
            quoted += fmt::format("\\x{:02x}", byte);
            ++at;
            continue;
        }
        switch (byte) {
            case '\n':
                quoted += "\\n";
                break;
            case '\r':
                quoted += "\\r";
                break;
            case '\t':
                quoted += "\\t";
                break;
            case '"':
                quoted += "\\\"";
                break;
            case '\\':
                quoted += "\\\\";
                break;
            default:
                if (byte < 0x20 || byte == 0x7f) {
                    quoted += fmt::format("\\x{:02x}", byte);
                } else if (byte == 0xc2 && static_cast<unsigned char>(text[at + 1]) < 0xa0) {
                    // U+0080 to U+009F: a terminal takes some of them for the start of a control sequence.
                    quoted += fmt::format("\\u00{:02x}", static_cast<unsigned char>(text[at + 1]));
                } else if (const auto mark = invisibleFormatting(text.substr(at, length))) {
                    quoted += fmt::format("\\u{:04x}", *mark);
                } else {
                    quoted.append(text.substr(at, length));
                }
        }
        at += length;
    }
    quoted += '"';
    return quoted;
}

}  // namespace ostrel
