#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "Engine/Devices/PostureNetwork.hpp"
#include "Engine/MonitoringPipeline.hpp"
#include "Engine/SimulatedPostureRuntime.hpp"
#include "Foundation/Files.hpp"

namespace ostrel {

// Which engine a factory built, so that the application can report a fallback and say why.
struct EngineSelection {
    // The model loaded; `name` is the last path component of the model location passed in.
    struct RealModel {
        std::string name;
        bool operator==(const RealModel&) const = default;
    };
    // No model location was given.
    struct SimulatedNoModel {
        bool operator==(const SimulatedNoModel&) const = default;
    };
    // A write into the compile cache failed (a full disk, a folder that cannot be written): the model
    // itself may be sound. `makingCache`: the write was the making of the cache folder itself.
    struct CacheWriteFailure {
        FileError error;
        bool makingCache = false;
        bool operator==(const CacheWriteFailure&) const = default;
    };
    // Opening, compiling or loading the model failed; `cacheWrite` when the cause was a write into the cache.
    struct SimulatedLoadFailed {
        std::optional<CacheWriteFailure> cacheWrite;
        bool operator==(const SimulatedLoadFailed&) const = default;
    };

    // An entry of the compile cache that could not be used (its network not a regular file, or damaged): it was
    // removed and built once more from the model, whichever engine that gave. `why` names the file and its fault.
    // `notBuilt`: why it could not be removed (a cache that cannot be written: its name would stand for a built
    // entry, and it is left whole, as it was) or built again, which gives the simulated engine; empty when it was
    // built again.
    struct DiscardedCacheEntry {
        std::filesystem::path entry;
        std::string why;
        std::string notBuilt = {};
        bool operator==(const DiscardedCacheEntry&) const = default;
    };

    std::variant<RealModel, SimulatedNoModel, SimulatedLoadFailed> value;
    std::optional<DiscardedCacheEntry> discardedEntry = std::nullopt;

    template <typename Case>
    bool is() const {
        return std::holds_alternative<Case>(value);
    }
    bool operator==(const EngineSelection&) const = default;
};

struct SelectedRuntime {
    std::shared_ptr<PostureModelRuntime> runtime;
    EngineSelection selection;
};

// The runtime over the model at `model` when it can be opened, else a simulated runtime playing
// `fallbackScenario`. By the extension (exact, case-sensitive): "mlmodelc" is loaded as it is,
// "ostrel-model" is opened as a sealed container into `compileCacheDir`, anything else is compiled
// as a model package into it. A cache entry that fails to load is removed and built once more (discardedEntry); one
// that cannot be removed whole is left as it was and falls back with the cache's write failure.
// Never throws; prints and reports nothing (the application reports a fallback).
SelectedRuntime selectRuntime(const std::optional<std::filesystem::path>& model,
                              const std::filesystem::path& compileCacheDir, const SimScenario& fallbackScenario,
                              PostureNetworkFactory& factory = PostureNetworkFactory::opencv());

struct SelectedEngine {
    std::unique_ptr<MonitoringPipeline> pipeline;
    EngineSelection selection;
};

// The application's one pipeline: over the real model when it can be opened (selectRuntime), else
// over the simulated runtime. `dependencies.runtime` is set here; the rest is passed on unchanged.
// pipelineOver makes it over a runtime selected already.
SelectedEngine realWithFallback(const std::optional<std::filesystem::path>& model,
                                const std::filesystem::path& compileCacheDir,
                                MonitoringPipeline::Dependencies dependencies, Tuning tuning, std::string deviceID,
                                DayKey today, const SimScenario& fallbackScenario,
                                PostureNetworkFactory& factory = PostureNetworkFactory::opencv());
SelectedEngine pipelineOver(SelectedRuntime selected, MonitoringPipeline::Dependencies dependencies, Tuning tuning,
                            std::string deviceID, DayKey today);

}  // namespace ostrel
