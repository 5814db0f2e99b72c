#pragma once
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "Analytics/ErrorValues.hpp"
#include "Foundation/Time.hpp"

namespace ostrel {

// Reduces a crash or hang stack to lines that can leave the machine, caps it and fingerprints it.
// A frame reaches it as "<module file name> +0x<offset>" (no "/"). A line is kept, untrimmed, when
// its trimmed form is not empty, holds neither "/" nor "Users", and names one of our own images or
// starts with a system library's prefix; the kept lines are joined with "\n", cut to at most 32768
// bytes on a UTF-8 boundary and hashed with SHA-256. Pure; cannot fail.
struct CrashSanitiser {
    static constexpr std::size_t maxStackBytes = 32768;
    // Matched anywhere in a line, case-sensitive.
    static constexpr std::array<std::string_view, 3> ownImages{"OstrelPosture", "OstrelKit", "ostrel-posture-mcp"};
    // Matched at the start of the trimmed line, case-sensitive.
    static constexpr std::array<std::string_view, 10> systemPrefixes{
        "libc.so",    "libstdc++", "libgcc_s",    "ld-linux",  "libQt6",
        "libopencv_", "libv4l",    "libglib-2.0", "libdbus-1", "libcrypto"};
};

CrashPayload sanitizeCrashStack(const std::vector<std::string>& rawFrames, std::string osVersion,
                                std::string appVersion, CrashKind kind, Instant now);

}  // namespace ostrel
