#include "Foundation/Diagnose.hpp"

#include <unistd.h>

#include <mutex>
#include <set>
#include <string>

#include <fmt/format.h>

#include "Foundation/Utf8.hpp"

namespace ostrel {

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
