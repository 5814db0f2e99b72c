#include "Foundation/Numbers.hpp"

#include <fmt/format.h>

namespace ostrel {

std::string formatFixed(double value, int decimals) {
    // fmt never consults the process locale unless asked to, so "." stays "." under a comma locale.
    return fmt::format("{:.{}f}", value, decimals);
}

std::string formatShortest(double value) {
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15) {
        if (auto whole = checkedTrunc<std::int64_t>(value)) {
            // -0.0 is written "-0" by the shortest form; a whole value is written as an integer.
            return fmt::format("{}", *whole);
        }
    }
    return fmt::format("{}", value);
}

std::string formatShortestDecimal(double value) {
    std::string text = formatShortest(value);
    if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
    return text;
}

}  // namespace ostrel
