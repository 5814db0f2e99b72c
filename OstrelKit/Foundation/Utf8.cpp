/*
 * Decodes one UTF-8 sequence at a time, and validates whole text by stepping through it sequence
 * by sequence.
 */
#include "Foundation/Utf8.hpp"

namespace ostrel {

std::optional<Utf8Sequence> utf8SequenceAt(std::string_view text, std::size_t at) {
    if (at >= text.size()) return std::nullopt;
    auto c = static_cast<unsigned char>(text[at]);
    if (c < 0x80) return Utf8Sequence{.length = 1, .codePoint = c};
    std::size_t extra;
    char32_t lowest;
    char32_t code;
    // The lead byte's high bits give the number of continuation bytes and the smallest code point
    // that needs that many.
    if ((c & 0xE0) == 0xC0) {
        extra = 1, lowest = 0x80, code = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2, lowest = 0x800, code = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3, lowest = 0x10000, code = c & 0x07;
    } else {
        return std::nullopt;
    }
    // The last continuation byte sits at at + extra, which must lie inside text.
    if (at + extra >= text.size()) return std::nullopt;
    for (std::size_t k = 1; k <= extra; ++k) {
        auto next = static_cast<unsigned char>(text[at + k]);
        if ((next & 0xC0) != 0x80) return std::nullopt;
        code = (code << 6) | (next & 0x3F);
    }
    // Refuses overlong forms (C0 80 decodes to 0, below lowest 0x80), code points past 0x10FFFF,
    // and surrogates.
    if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
    return Utf8Sequence{.length = extra + 1, .codePoint = code};
}

bool isValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto sequence = utf8SequenceAt(text, i);
        if (!sequence) return false;
        i += sequence->length;
    }
    return true;
}

}  // namespace ostrel
