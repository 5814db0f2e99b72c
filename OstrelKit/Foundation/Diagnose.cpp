#include "Foundation/Diagnose.hpp"

#include <unistd.h>

#include <mutex>
#include <set>
#include <string>

#include <fmt/format.h>

#include "Foundation/Utf8.hpp"

namespace ostrel {

namespace {

// The marks that reorder or break the text around them without showing themselves: the bidirectional embeddings
// and overrides (U+202A to U+202E), the isolates (U+2066 to U+2069) and the line and paragraph separators (U+2028,
// U+2029). Such a mark can make a quoted name read as another.
bool reordersOrBreaksText(char32_t point) {
    return (point >= 0x2028 && point <= 0x202e) || (point >= 0x2066 && point <= 0x2069);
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
        const auto sequence = utf8SequenceAt(text, at);
        if (!sequence) {
            quoted += fmt::format("\\x{:02x}", static_cast<unsigned char>(text[at]));
            ++at;
            continue;
        }
        const char32_t point = sequence->codePoint;
        switch (point) {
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
                if (point < 0x20 || point == 0x7f) {
                    quoted += fmt::format("\\x{:02x}", static_cast<unsigned>(point));
                } else if (point >= 0x80 && point <= 0x9f) {
                    // A terminal takes some of these for the start of a control sequence.
                    quoted += fmt::format("\\u00{:02x}", static_cast<unsigned>(point));
                } else if (reordersOrBreaksText(point)) {
                    quoted += fmt::format("\\u{:04x}", static_cast<unsigned>(point));
                } else {
                    quoted.append(text.substr(at, sequence->length));
                }
        }
        at += sequence->length;
    }
    quoted += '"';
    return quoted;
}

}  // namespace ostrel
