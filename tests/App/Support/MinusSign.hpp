#pragma once
#include <string>

namespace ostrel::test {

// The minus sign (U+2212) the dashboard writes before a figure that went down, where a hyphen would look short.
inline const std::string minusSign = "\u2212";

}  // namespace ostrel::test
