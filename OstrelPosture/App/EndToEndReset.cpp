#include "App/EndToEndReset.hpp"

#include <algorithm>

#include "Store/CalibrationStore.hpp"

namespace ostrel {

std::vector<std::string> EndToEndReset::supportEntries() {
    std::vector<std::string> names;
    // What the kit's writer leaves beside a file only when it is killed goes at the next save of that file.
    for (std::string_view file : {std::string_view("device-id"), CalibrationStore::fileName, AutoPoolStore::fileName})
        names.emplace_back(file);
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
