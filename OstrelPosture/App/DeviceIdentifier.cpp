/*
 * Returns the identifier stored in the support folder, or makes and stores a random one when the
 * file is missing, empty, unreadable or not valid UTF-8.
 */
#include "App/DeviceIdentifier.hpp"

#include "Foundation/Utf8.hpp"
#include "Foundation/Uuid.hpp"

namespace ostrel {

std::string deviceIdentifier(const std::filesystem::path& support, FileSystem& files) {
    const std::filesystem::path file = support / "device-id";
    if (auto text = files.readFile(file, ReadLimit::smallFileBytes); text && !text.value().empty() && isValidUtf8(text.value()))
        return text.value();

    std::string made = Uuid::random().toString();
    (void)files.createDirectories(support);
    (void)files.writeAtomically(file, made);
    return made;
}

}  // namespace ostrel
