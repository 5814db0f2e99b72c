#include "Analytics/CrashSanitiser.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "Foundation/Sha256.hpp"
#include "Foundation/Utf8.hpp"

namespace ostrel {

namespace {

// Frames come from files and module names and may hold any bytes; ill-formed sequences are replaced
// by U+FFFD byte by byte, so every text below is valid UTF-8 and the cap only has to mind its end.
std::string validUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        if (const auto sequence = utf8SequenceAt(s, i)) {
            out.append(s.substr(i, sequence->length));
            i += sequence->length;
        } else {
            out.append("\xEF\xBF\xBD");
            ++i;
        }
    }
    return out;
}

// Code points of the Unicode space separators (Zs) and the character tabulation.
bool isTrimmedSpace(char32_t c) {
    return c == U'\t' || c == U' ' || c == 0x00A0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// `s` (valid UTF-8) without leading and trailing space separators and tabs; line breaks stay.
std::string_view trimmed(std::string_view s) {
    std::size_t begin = 0;
    while (begin < s.size()) {
        const auto sequence = utf8SequenceAt(s, begin);
        if (!sequence || !isTrimmedSpace(sequence->codePoint)) break;
        begin += sequence->length;
    }
    std::size_t end = s.size();
    while (end > begin) {
        std::size_t start = end - 1;
        while (start > begin && (static_cast<std::uint8_t>(s[start]) & 0xC0) == 0x80) --start;
        const auto sequence = utf8SequenceAt(s, start);
        if (!sequence || !isTrimmedSpace(sequence->codePoint)) break;
        end = start;
    }
    return s.substr(begin, end - begin);
}

bool keeps(std::string_view line) {
    std::string_view t = trimmed(line);
    if (t.empty()) return false;
    if (t.find('/') != std::string_view::npos) return false;
    if (t.find("Users") != std::string_view::npos) return false;
    for (auto own : CrashSanitiser::ownImages)
        if (t.find(own) != std::string_view::npos) return true;
    for (auto prefix : CrashSanitiser::systemPrefixes)
        if (t.starts_with(prefix)) return true;
    return false;
}

// The first `cap` bytes of valid UTF-8 text; a character that the cut would split goes whole.
std::string capped(std::string text, std::size_t cap) {
    if (text.size() <= cap) return text;
    std::size_t end = cap;
    while (end > 0 && (static_cast<std::uint8_t>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
    return text;
}

}  // namespace

CrashPayload sanitizeCrashStack(const std::vector<std::string>& rawFrames, std::string osVersion,
                                std::string appVersion, CrashKind kind, Instant now) {
    std::string joined;
    bool first = true;
    for (const auto& raw : rawFrames) {
        std::string line = validUtf8(raw);
        if (!keeps(line)) continue;
        if (!first) joined.push_back('\n');
        joined.append(line);
        first = false;
    }
    std::string stack = capped(std::move(joined), CrashSanitiser::maxStackBytes);
    std::string hash = sha256Hex(stack);
    return CrashPayload{kind, std::move(hash), std::move(stack), std::move(osVersion), std::move(appVersion), now};
}

}  // namespace ostrel
