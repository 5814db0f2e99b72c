#pragma once
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>

namespace ostrel::test {

// Runs the crash-child program with `diagnosticsDir` and returns its wait status (-1 if it did not run).
// Core dumps are switched off first, so the fault leaves nothing behind but the capture file.
inline int runCrashChild(const std::filesystem::path& diagnosticsDir, pid_t* childPid = nullptr) {
    rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    std::string program = OSTREL_CRASH_CHILD;
    std::string dir = diagnosticsDir.string();
    char* argv[] = {program.data(), dir.data(), nullptr};
    pid_t pid = 0;
    if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return -1;
    if (childPid) *childPid = pid;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    return status;
}

}  // namespace ostrel::test
