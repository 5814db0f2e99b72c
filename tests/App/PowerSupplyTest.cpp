/*
 * Tests `hasSystemBattery` on power-supply trees built in a temporary folder, one folder per
 * supply holding `type` and optional `scope` files whose values end in a newline. A Battery counts
 * when its scope is System or absent, but not when the scope is Device; mains alone, an empty tree
 * and a missing root all give false.
 */
#include "App/PowerSupply.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "TempDir.hpp"

namespace ostrel {
namespace {

TEST(PowerSupplyTest, OnlyTheMachinesOwnBatteryCounts) {
    struct Case {
        const char* name;
        std::map<std::string, std::map<std::string, std::string>> supplies;  // folder -> attribute -> value
        bool expected;
    };
    const Case cases[] = {
        {"mains only", {{"AC", {{"type", "Mains\n"}}}}, false},
        {"system battery",
         {{"AC", {{"type", "Mains\n"}}}, {"BAT0", {{"type", "Battery\n"}, {"scope", "System\n"}}}},
         true},
        {"battery without a scope", {{"BAT1", {{"type", "Battery\n"}}}}, true},
        {"only a mouse's battery", {{"hidpp_battery_0", {{"type", "Battery\n"}, {"scope", "Device\n"}}}}, false},
        {"nothing", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir root;
        for (const auto& [folder, attributes] : c.supplies) {
            // The folder is made even before any attribute is written, so every listed supply
            // exists as a folder.
            std::filesystem::create_directories(root / folder);
            for (const auto& [name, value] : attributes) test::writeAll(root.path() / folder / name, value);
        }
        EXPECT_EQ(hasSystemBattery(root.path()), c.expected);
    }
    // A root that does not exist gives false rather than failing.
    EXPECT_FALSE(hasSystemBattery("/nonexistent/power_supply"));
}

}  // namespace
}  // namespace ostrel
