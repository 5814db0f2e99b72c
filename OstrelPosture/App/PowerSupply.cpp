#include "App/PowerSupply.hpp"

#include <fstream>
#include <string>
#include <system_error>

namespace ostrel {

namespace {

// The first line of a sysfs attribute; empty when it cannot be read.
std::string attribute(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

}  // namespace

bool hasSystemBattery(const std::filesystem::path& root) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        if (attribute(it->path() / "type") == "Battery" && attribute(it->path() / "scope") != "Device") return true;
    }
    return false;
}

}  // namespace ostrel
