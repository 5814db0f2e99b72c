#include "Foundation/Utf8.hpp"

namespace ostrel {

std::size_t utf8SequenceLength(std::string_view text, std::size_t at) {
    if (at >= text.size()) return 0;
    auto c = static_cast<unsigned char>(text[at]);
    if (c < 0x80) return 1;
    std::size_t extra;
    unsigned lowest;
    unsigned code;
    if ((c & 0xE0) == 0xC0) {
        extra = 1, lowest = 0x80, code = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2, lowest = 0x800, code = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3, lowest = 0x10000, code = c & 0x07;
    } else {
        return 0;
    }
    if (at + extra >= text.size()) return 0;
    for (std::size_t k = 1; k <= extra; ++k) {
        auto next = static_cast<unsigned char>(text[at + k]);
        if ((next & 0xC0) != 0x80) return 0;
        code = (code << 6) | (next & 0x3F);
    }
    if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return extra + 1;
}

bool isValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = utf8SequenceLength(text, i);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

}  // namespace ostrel
