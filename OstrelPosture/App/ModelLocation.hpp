#pragma once
#include <filesystem>
#include <optional>

namespace ostrel {

// Where the application looks for its posture model, in order.
struct ModelPlaces {
    static constexpr const char* sealedName = "OstrelPosture-int8.ostrel-model";
    static constexpr const char* compiledName = "OstrelPosture-int8.mlmodelc";
    static constexpr const char* packageFileName = "model.onnx";

    // The installed data folder: share/OstrelPosture beside the executable's folder. Holds the sealed model
    // (first) or a compiled model.
    std::filesystem::path installedFolder;
    // A model package exported in the source tree (a folder holding model.onnx); only builds that are not
    // packaged releases look there.
    std::optional<std::filesystem::path> developerPackage;

    // The places of this build, for an executable in `executableFolder`.
    static ModelPlaces forExecutableIn(const std::filesystem::path& executableFolder);
};

// The first model that exists: the sealed one, the compiled one, the developer's package; nothing otherwise.
std::optional<std::filesystem::path> locateModel(const ModelPlaces& places);

}  // namespace ostrel
