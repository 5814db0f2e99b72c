#pragma once
// The sanitizers' options of this test process. A program a test starts in an environment of its own gets them too,
// so that in the sanitizer tree it is checked as the test is, with the same accepted leaks and the same quiet reports.
// The SDK client test (tests/Server/client) hands the same variables to the server it starts.
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace ostrel::test {

// Name and value of each sanitizer option variable set in this process.
inline std::vector<std::pair<std::string, std::string>> sanitizerOptions() {
    std::vector<std::pair<std::string, std::string>> options;
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
        if (const char* value = std::getenv(name)) options.emplace_back(name, value);
    }
    return options;
}

// `env` ("NAME=value" each, as execve takes it) with this process's sanitizer options added.
inline std::vector<std::string> withSanitizerOptions(std::vector<std::string> env) {
    for (const auto& [name, value] : sanitizerOptions()) env.push_back(name + "=" + value);
    return env;
}

// `env` as execve and posix_spawn take it: a pointer to each entry, then a null. The entries stay `env`'s.
inline std::vector<char*> environmentBlock(std::vector<std::string>& env) {
    std::vector<char*> block;
    for (std::string& entry : env) block.push_back(entry.data());
    block.push_back(nullptr);
    return block;
}

}  // namespace ostrel::test
