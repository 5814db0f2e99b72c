#pragma once
#include <string>
#include <string_view>

namespace ostrel {

// 64 lower-case hexadecimal digits of the SHA-256 of `bytes`.
std::string sha256Hex(std::string_view bytes);

}  // namespace ostrel
