#include "Foundation/Diagnose.hpp"

#include <unistd.h>

#include <mutex>
#include <set>
#include <string>

namespace ostrel {

void diagnose(std::string_view area, std::string_view text) {
    std::string line;
    line.reserve(area.size() + text.size() + 3);
    line.append(area).append(": ").append(text).push_back('\n');
    // One write per line, so lines from several threads never interleave.
    const char* p = line.data();
    size_t left = line.size();
    while (left > 0) {
        ssize_t n = ::write(STDERR_FILENO, p, left);
        if (n <= 0) return;
        p += n;
        left -= static_cast<size_t>(n);
    }
}

bool diagnoseOnce(std::string_view onceKey, std::string_view area, std::string_view text) {
    static std::mutex mutex;
    static std::set<std::string, std::less<>> seen;
    {
        std::lock_guard lock(mutex);
        if (!seen.emplace(onceKey).second) return false;
    }
    diagnose(area, text);
    return true;
}

}  // namespace ostrel
