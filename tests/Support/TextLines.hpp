#pragma once
#include <sstream>
#include <string>
#include <vector>

namespace ostrel::test {

// The lines of a text, without their line feeds; a last line without one counts as well.
inline std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// How many lines of `text` are exactly `line`.
inline long countLines(const std::string& text, const std::string& line) {
    long count = 0;
    for (const std::string& each : linesOf(text)) count += each == line ? 1 : 0;
    return count;
}

// How many lines of `text` begin with `start`.
inline long countLinesStartingWith(const std::string& text, const std::string& start) {
    long count = 0;
    for (const std::string& each : linesOf(text)) count += each.starts_with(start) ? 1 : 0;
    return count;
}

}  // namespace ostrel::test
