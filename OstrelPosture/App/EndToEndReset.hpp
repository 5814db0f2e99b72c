#pragma once
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "Foundation/Files.hpp"
#include "Settings/SettingsStore.hpp"

namespace ostrel {

// What an end-to-end launch forgets, so that every such run is a first launch.
struct EndToEndReset {
    // The settings removed, in this order.
    static constexpr std::array<const char*, 4> keys = {SettingsKey::onboardingCompleted, SettingsKey::unit,
                                                        SettingsKey::nudgesEnabled, SettingsKey::teachingCardShown};

    // The names the application keeps directly in the support folder: its files and its folders.
    static std::vector<std::string> supportEntries();
};

// Removes the end-to-end keys from the settings.
void removeEndToEndKeys(SettingsFile& settings);

// Removes the application's own entries from the support folder and nothing else: the folder itself and every
// other entry in it stay, because the folder can be named from the environment and may hold anything. A link
// among the entries is removed as a link; nothing is followed. Failures are ignored.
void removeSupportEntries(const std::filesystem::path& support, FileSystem& files = FileSystem::real());

}  // namespace ostrel
