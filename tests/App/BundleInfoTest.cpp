/*
 * Tests how BundleInfo resolves a service value from the values fixed at build time and an
 * environment given as a map through lookupIn. When allowEnvOverrides is set, a variable of the
 * same key replaces the built value, an empty variable removes the entry, and with the flag off
 * the environment is ignored. The second test checks that a key outside the four service keys
 * reads as nullopt, and that the main instance in a test build takes the environment value.
 */
#include "App/BundleInfo.hpp"

#include <gtest/gtest.h>

#include "App/LaunchMode.hpp"

namespace ostrel {
namespace {

TEST(BundleInfoTest, ServiceValuesComeFromTheBuildOrAnAllowedOverride) {
    struct Case {
        const char* name;
        std::string built;
        bool allowOverrides;
        Environment env;
        std::optional<std::string> expected;
    };
    // Every case asks for the same key, and only the built text, the override flag and the
    // environment change. An empty built text means no value unless an allowed override supplies
    // one.
    const Case cases[] = {
        {"nothing configured", "", true, {}, std::nullopt},
        {"built value", "https://built.example", true, {}, "https://built.example"},
        {"override wins when allowed",
         "https://built.example",
         true,
         {{"SUPABASE_URL", "https://env.example"}},
         "https://env.example"},
        {"override fills an empty build", "", true, {{"SUPABASE_URL", "https://env.example"}}, "https://env.example"},
        {"release builds ignore the environment",
         "https://built.example",
         false,
         {{"SUPABASE_URL", "https://env.example"}},
         "https://built.example"},
        {"release build without a value", "", false, {{"SUPABASE_URL", "https://env.example"}}, std::nullopt},
        {"an empty override removes the entry", "https://built.example", true, {{"SUPABASE_URL", ""}}, std::nullopt},
        {"other variables are not read", "", true, {{"SUPABASE_ANON_KEY", "k"}}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only SUPABASE_URL is built in, so the last case shows that another variable in the
        // environment does not fill it.
        BundleInfo info{.builtValues = {{"SUPABASE_URL", c.built}}, .allowEnvOverrides = c.allowOverrides};
        EXPECT_EQ(info.value("SUPABASE_URL", lookupIn(c.env)), c.expected);
    }
}

TEST(BundleInfoTest, OnlyServiceKeysCanBeRead) {
    const Environment env{{"HOME", "/home/someone"}, {"POSTHOG_API_KEY", "phc_env"}};
    // The instance the application itself uses, built with the four service keys.
    const BundleInfo& info = BundleInfo::main();
    EXPECT_EQ(info.value("HOME", lookupIn(env)), std::nullopt);
    // All four service keys must be present in builtValues, even when their built text is empty.
    for (std::string_view key : {BundleInfo::supabaseUrlKey, BundleInfo::supabaseAnonKeyKey,
                                 BundleInfo::posthogApiKeyKey, BundleInfo::posthogHostKey}) {
        EXPECT_TRUE(info.builtValues.contains(key)) << key;
    }
    // Test trees are not packaged releases, so the environment reaches the application.
    EXPECT_EQ(info.value(BundleInfo::posthogApiKeyKey, lookupIn(env)), "phc_env");
}

}  // namespace
}  // namespace ostrel
