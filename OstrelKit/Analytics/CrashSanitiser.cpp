#include "Analytics/CrashSanitiser.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "Foundation/Sha256.hpp"

namespace ostrel {

namespace {

// Length of the well-formed UTF-8 sequence starting at `i`, or 0 when the bytes there are ill-formed
// (overlong forms, surrogates and values above U+10FFFF included).
std::size_t utf8SequenceLength(std::string_view s, std::size_t i) {
    auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
    std::uint8_t b0 = byte(i);
    std::size_t length;
    std::uint8_t lo = 0x80, hi = 0xBF;  // range of the second byte
    if (b0 < 0x80) return 1;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    if (i + length > s.size()) return 0;
    if (byte(i + 1) < lo || byte(i + 1) > hi) return 0;
    for (std::size_t k = 2; k < length; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
    return length;
}

// Frames come from files and module names and may hold any bytes; ill-formed sequences are replaced
// by U+FFFD byte by byte, so every text below is valid UTF-8 and the cap only has to mind its end.
std::string validUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        if (std::size_t n = utf8SequenceLength(s, i)) {
            out.append(s.substr(i, n));
            i += n;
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

char32_t decodeAt(std::string_view s, std::size_t i, std::size_t n) {
    auto b = [&](std::size_t k) { return static_cast<char32_t>(static_cast<std::uint8_t>(s[i + k])); };
    switch (n) {
        case 1:
            return b(0);
        case 2:
            return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
        case 3:
            return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
        default:
            return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
    }
}

// `s` (valid UTF-8) without leading and trailing space separators and tabs; line breaks stay.
std::string_view trimmed(std::string_view s) {
    std::size_t begin = 0;
    while (begin < s.size()) {
        std::size_t n = utf8SequenceLength(s, begin);
        if (!isTrimmedSpace(decodeAt(s, begin, n))) break;
        begin += n;
    }
    std::size_t end = s.size();
    while (end > begin) {
        std::size_t start = end - 1;
        while (start > begin && (static_cast<std::uint8_t>(s[start]) & 0xC0) == 0x80) --start;
        if (!isTrimmedSpace(decodeAt(s, start, end - start))) break;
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
