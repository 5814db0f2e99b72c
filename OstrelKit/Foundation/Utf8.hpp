#pragma once
#include <cstddef>
#include <optional>
#include <string_view>

namespace ostrel {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, no truncated sequence.
bool isValidUtf8(std::string_view text);

// One well-formed sequence: how many bytes it takes and the code point it stands for.
struct Utf8Sequence {
    std::size_t length = 0;
    char32_t codePoint = 0;
};

// The well-formed sequence (by the rule above) that starts at `at`; nothing when none does.
std::optional<Utf8Sequence> utf8SequenceAt(std::string_view text, std::size_t at);

}  // namespace ostrel
