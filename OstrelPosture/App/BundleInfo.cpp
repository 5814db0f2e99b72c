/*
 * Looks up the application's service keys, letting a set environment variable replace the
 * build-time value when this build allows overrides, and hands out the build's fixed identifier
 * and version.
 */
#include "App/BundleInfo.hpp"

#include "AppBuildConfig.hpp"

namespace ostrel {

std::optional<std::string> BundleInfo::value(std::string_view key, const EnvLookup& env) const {
    const auto built = builtValues.find(key);
    // Only keys known at build time are answered; an environment variable for any other name is
    // never read.
    if (built == builtValues.end()) return std::nullopt;
    std::optional<std::string> found;
    if (allowEnvOverrides) found = env(std::string(key).c_str());
    if (!found) found = built->second;
    // An empty override also ends here: once the lookup yields an empty string, the build-time
    // value is not consulted and the key reads as unset.
    if (found->empty()) return std::nullopt;
    return found;
}

const BundleInfo& BundleInfo::main() {
    static const BundleInfo info{
        .builtValues = {{std::string(supabaseUrlKey), appbuild::supabaseUrl},
                        {std::string(supabaseAnonKeyKey), appbuild::supabaseAnonKey},
                        {std::string(posthogApiKeyKey), appbuild::posthogApiKey},
                        {std::string(posthogHostKey), appbuild::posthogHost}},
        .allowEnvOverrides = appbuild::allowEnvOverrides,
    };
    return info;
}

std::string_view BundleInfo::identifier() {
    return appbuild::bundleIdentifier;
}

std::string_view BundleInfo::version() {
    return appbuild::version;
}

}  // namespace ostrel
