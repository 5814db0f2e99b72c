/*
 * Works out where this build may find its posture model and picks the first that exists. The
 * installed folder is tried for the sealed name, then the compiled one; the developer package is
 * set only when the build allows environment overrides and has a non-empty source root, and it
 * counts only while it holds model.onnx.
 */
#include "App/ModelLocation.hpp"

#include "AppBuildConfig.hpp"

namespace ostrel {

namespace fs = std::filesystem;

ModelPlaces ModelPlaces::forExecutableIn(const fs::path& executableFolder) {
    // For executableFolder "/opt/app/bin" this gives "/opt/app/share/OstrelPosture".
    ModelPlaces places{.installedFolder = executableFolder.parent_path() / "share" / "OstrelPosture",
                       .developerPackage = std::nullopt};
    if (appbuild::allowEnvOverrides && *appbuild::sourceRoot)
        places.developerPackage =
            fs::path(appbuild::sourceRoot) / "tools/model-export/out/OstrelPosture-int8.mlpackage";
    return places;
}

std::optional<fs::path> locateModel(const ModelPlaces& places) {
    // A filesystem error makes exists answer false, so an unreadable place counts as absent.
    std::error_code ec;
    for (const char* name : {ModelPlaces::sealedName, ModelPlaces::compiledName}) {
        const fs::path candidate = places.installedFolder / name;
        if (fs::exists(candidate, ec)) return candidate;
    }
    if (places.developerPackage && fs::exists(*places.developerPackage / ModelPlaces::packageFileName, ec))
        return places.developerPackage;
    return std::nullopt;
}

}  // namespace ostrel
