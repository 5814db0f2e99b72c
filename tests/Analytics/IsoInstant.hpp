#pragma once
#include "Foundation/OstrelJSON.hpp"
#include "Foundation/Time.hpp"

namespace ostrel::test {

// An instant from its ISO 8601 text, as the event files write it.
inline Instant utc(const char* text) {
    return *OstrelJSON::parseDate(text);
}

}  // namespace ostrel::test
