#pragma once
#include <string>
#include <string_view>

namespace ostrel {

// Writes one line "<area>: <text>" to standard error in a single write. `area` is the
// upper-case product word with its area, such as "OSTREL_MODEL" or plain "OSTREL".
void diagnose(std::string_view area, std::string_view text);

// As diagnose, but only the first call with a given `onceKey` in this process writes anything;
// for failures that could repeat on every frame. Returns whether it wrote.
bool diagnoseOnce(std::string_view onceKey, std::string_view area, std::string_view text);

// Text from a file or from outside the program, in double quotes for a line: whatever it holds stays on that
// line and cannot pass for a line of its own or move the terminal. A line feed, carriage return and tab read as
// \n, \r and \t; a quote and a backslash take a backslash before them; other control characters read as \xNN
// (below U+0080) or \u00NN (U+0080 to U+009F), the marks that reorder text or break its line without showing
// (U+202A to U+202E, U+2066 to U+2069, U+2028, U+2029) as \uNNNN, and each byte that is not well-formed UTF-8 as
// \xNN.
std::string quotedText(std::string_view text);

}  // namespace ostrel
