#pragma once
#include <cstddef>
#include <string_view>

namespace ostrel {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, no truncated sequence.
bool isValidUtf8(std::string_view text);

// The length in bytes of the well-formed sequence (by the rule above) that starts at `at`, or 0 when none does.
std::size_t utf8SequenceLength(std::string_view text, std::size_t at);

}  // namespace ostrel
