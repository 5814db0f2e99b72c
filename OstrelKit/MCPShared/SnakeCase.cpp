#include "MCPShared/SnakeCase.hpp"

namespace ostrel {

std::string snakeCase(std::string_view identifier) {
    std::string out;
    out.reserve(identifier.size() + 4);
    for (char c : identifier) {
        if (c >= 'A' && c <= 'Z') {
            out.push_back('_');
            out.push_back(static_cast<char>(c - 'A' + 'a'));
        } else {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace ostrel
