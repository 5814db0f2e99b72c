#include "MCPShared/SnakeCase.hpp"

#include <locale.h>
#include <wctype.h>

#include <optional>

namespace ostrel {

namespace {

// Unicode case tables of the C library, independent of the process locale (which Qt sets from the
// user's). Nothing when the C.UTF-8 tables are missing: then only A to Z count as capitals.
locale_t unicodeCtype() {
    static const locale_t ctype = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return ctype;
}

// Title-case letters ("ǅ") change when upper-cased, so they are not capitals; the C library's
// upper class counts them in.
bool isTitlecase(char32_t c) {
    return c == 0x01C5 || c == 0x01C8 || c == 0x01CB || c == 0x01F2 || (c >= 0x1F88 && c <= 0x1F8F) ||
           (c >= 0x1F98 && c <= 0x1F9F) || (c >= 0x1FA8 && c <= 0x1FAF) || c == 0x1FBC || c == 0x1FCC || c == 0x1FFC;
}

bool isCapital(char32_t c) {
    if (c < 0x80) return c >= 'A' && c <= 'Z';
    const locale_t ctype = unicodeCtype();
    return ctype != static_cast<locale_t>(nullptr) && ::iswupper_l(static_cast<wint_t>(c), ctype) && !isTitlecase(c);
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// The lower-case form of a capital; "İ" is the one capital whose lower-case form is two code points.
void appendLowerCase(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c - 'A' + 'a'));
    } else if (c == 0x0130) {
        out += "i\u0307";
    } else {
        appendUtf8(out, static_cast<char32_t>(::towlower_l(static_cast<wint_t>(c), unicodeCtype())));
    }
}

struct CodePoint {
    char32_t value;
    std::size_t length;
};

// The well-formed UTF-8 sequence at `at`, or nothing (such bytes are copied as they are).
std::optional<CodePoint> decodeAt(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    char32_t value = 0;
    char32_t smallest = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
        smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        smallest = 0x10000;
    } else {
        return std::nullopt;
    }
    if (at + length > text.size()) return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80) return std::nullopt;
        value = (value << 6) | (next & 0x3F);
    }
    if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
    return CodePoint{value, length};
}

}  // namespace

// Goes code point by code point: the combining marks that join a letter into one user-perceived
// character have no case, so they are kept as they are behind the letter's converted form.
std::string snakeCase(std::string_view identifier) {
    std::string out;
    out.reserve(identifier.size() + 4);
    for (std::size_t at = 0; at < identifier.size();) {
        const auto c = static_cast<unsigned char>(identifier[at]);
        const auto point = c < 0x80 ? std::optional<CodePoint>(CodePoint{c, 1}) : decodeAt(identifier, at);
        if (!point) {
            out.push_back(identifier[at++]);
            continue;
        }
        if (isCapital(point->value)) {
            out.push_back('_');
            appendLowerCase(out, point->value);
        } else {
            out.append(identifier.substr(at, point->length));
        }
        at += point->length;
    }
    return out;
}

}  // namespace ostrel
