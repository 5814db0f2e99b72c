#pragma once
#include <filesystem>
#include <string>

#include "Foundation/Files.hpp"

namespace ostrel {

// The installation's stable identifier, kept in `device-id` directly inside the support folder. Any
// non-empty UTF-8 text found there is returned exactly as it stands (no trimming, no test of its form).
// Otherwise a new random UUID in upper-case canonical form is made, the folder created (0700) and the file
// replaced atomically (0600); failures there are ignored, so the new identifier serves this run and the next
// start makes another. Never fails.
std::string deviceIdentifier(const std::filesystem::path& support, FileSystem& files = FileSystem::real());

}  // namespace ostrel
