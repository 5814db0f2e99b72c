#pragma once
#include <string_view>

namespace ostrel {

// Writes one line "<area>: <text>" to standard error in a single write. `area` is the
// upper-case product word with its area, such as "OSTREL_MODEL" or plain "OSTREL".
void diagnose(std::string_view area, std::string_view text);

// As diagnose, but only the first call with a given `onceKey` in this process writes anything;
// for failures that could repeat on every frame. Returns whether it wrote.
bool diagnoseOnce(std::string_view onceKey, std::string_view area, std::string_view text);

}  // namespace ostrel
