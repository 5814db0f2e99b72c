#include "App/EndToEndReset.hpp"

#include <algorithm>

#include "Store/CalibrationStore.hpp"

namespace ostrel {

std::vector<std::string> EndToEndReset::supportEntries() {
    std::vector<std::string> names;
    // The kit's writer leaves no temporary beside a file; the stores' own are under names of their own.
    for (std::string_view file : {std::string_view("device-id"), CalibrationStore::fileName, AutoPoolStore::fileName})
        names.emplace_back(file);
    names.emplace_back(CalibrationStore::tmpName);
    names.emplace_back(AutoPoolStore::tmpName);
    for (const char* folder : {"days", "events", "model-cache", "mcp", "diagnostics"}) names.emplace_back(folder);
    std::sort(names.begin(), names.end());
    return names;
}

void removeEndToEndKeys(SettingsFile& settings) {
    for (const char* key : EndToEndReset::keys) settings.remove(key);
}

void removeSupportEntries(const std::filesystem::path& support, FileSystem& files) {
    // removeAll looks at each entry without following it: a link goes as a link, a folder with what it holds.
    for (const std::string& name : EndToEndReset::supportEntries()) (void)files.removeAll(support / name);
}

}  // namespace ostrel
