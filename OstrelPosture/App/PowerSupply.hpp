#pragma once
#include <filesystem>

namespace ostrel {

// Whether the machine runs on a battery of its own: a power supply under `root` whose "type" is "Battery" and
// whose "scope" is not "Device" (which marks the batteries of mice, keyboards and headsets). Unreadable entries
// count as none.
bool hasSystemBattery(const std::filesystem::path& root = "/sys/class/power_supply");

}  // namespace ostrel
