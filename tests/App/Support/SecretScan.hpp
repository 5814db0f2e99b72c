#pragma once
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace ostrel::test {

// The test process's own scratch folders: the parent of the HOME that the test main made.
inline std::filesystem::path scratchRoot() {
    const char* home = std::getenv("HOME");
    return home ? std::filesystem::path(home).parent_path() : std::filesystem::path();
}

// Every regular file under `root` whose bytes contain one of `secrets`.
inline std::vector<std::filesystem::path> filesHolding(const std::filesystem::path& root,
                                                       const std::vector<std::string>& secrets) {
    std::vector<std::filesystem::path> found;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        std::ifstream in(it->path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (const std::string& secret : secrets) {
            if (bytes.find(secret) != std::string::npos) found.push_back(it->path());
        }
    }
    return found;
}

}  // namespace ostrel::test
