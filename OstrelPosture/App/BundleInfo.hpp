#pragma once
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "MCPShared/SupportFolder.hpp"

namespace ostrel {

// The application's information keys: what a packaged application carries about itself and its hosted services.
// The values are fixed at build time; builds that are not packaged releases also take an environment variable of
// the key's name, so a developer or a test can point the application at a service without rebuilding.
// The values are credentials or addresses of services: never write them to a log or a diagnostic line.
struct BundleInfo {
    static constexpr std::string_view supabaseUrlKey = "SUPABASE_URL";
    static constexpr std::string_view supabaseAnonKeyKey = "SUPABASE_ANON_KEY";
    static constexpr std::string_view posthogApiKeyKey = "POSTHOG_API_KEY";
    static constexpr std::string_view posthogHostKey = "POSTHOG_HOST";

    // The build-time value of each service key (empty: not configured).
    std::map<std::string, std::string, std::less<>> builtValues;
    bool allowEnvOverrides = false;

    // The value of a service key: the environment variable of that name when overrides are allowed and it is set,
    // else the build-time value. An empty value counts as no entry; an unknown key has none.
    std::optional<std::string> value(std::string_view key, const EnvLookup& env = processEnv) const;

    // This build's information.
    static const BundleInfo& main();
    // The product's name as people read it: in every window title and in dialogs that have none of their own.
    static constexpr std::string_view displayName = "Ostrel Posture";
    // The reverse-DNS identifier of the application; fixed, never overridden.
    static std::string_view identifier();
    // The application's version, the project's version.
    static std::string_view version();
};

}  // namespace ostrel
