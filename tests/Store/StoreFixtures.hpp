/*
 * Collects the names of a folder's direct entries into a sorted set for tests, throwing
 * std::filesystem::filesystem_error when the folder cannot be read.
 */
#pragma once

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "FaultyFileSystem.hpp"
#include "Foundation/Files.hpp"
#include "TempDir.hpp"

namespace ostrel::test {

// The names in a folder, sorted.
inline std::set<std::string> namesIn(const std::filesystem::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

}  // namespace ostrel::test
