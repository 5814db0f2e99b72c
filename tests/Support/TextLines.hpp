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

}  // namespace ostrel::test
