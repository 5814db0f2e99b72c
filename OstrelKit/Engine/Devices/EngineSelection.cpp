/*
 * Chooses the posture runtime behind the monitoring pipeline and records which case happened in an
 * EngineSelection. selectRuntime loads the model through OnnxPostureRuntime, or falls back to a
 * simulated runtime playing the fallback scenario. A location that is not already a compiled
 * folder is first compiled or opened into the cache. A cache entry that then fails to load is
 * removed and built once more. realWithFallback passes that choice to pipelineOver, which builds
 * the pipeline around it.
 */
#include "Engine/Devices/EngineSelection.hpp"

#include <exception>

#include "Engine/Devices/ModelCache.hpp"
#include "Engine/Devices/OnnxPostureRuntime.hpp"
#include "Engine/Devices/SealedModel.hpp"

namespace ostrel {

namespace fs = std::filesystem;

namespace {

// Each fallback gets a fresh simulated runtime with the scenario already applied.
std::shared_ptr<PostureModelRuntime> simulatedRuntime(const SimScenario& scenario) {
    auto runtime = std::make_shared<SimulatedPostureRuntime>();
    runtime->apply(scenario);
    return runtime;
}

}  // namespace

SelectedRuntime selectRuntime(const std::optional<fs::path>& model, const fs::path& compileCacheDir,
                              const SimScenario& fallbackScenario, PostureNetworkFactory& factory) {
    if (!model) return {simulatedRuntime(fallbackScenario), {EngineSelection::SimulatedNoModel{}}};
    fs::path location = *model;
    // A trailing separator leaves filename() empty, so the folder itself is used:
    // "a/Posture.mlmodelc/" becomes "a/Posture.mlmodelc", with extension ".mlmodelc".
    if (location.filename().empty()) location = location.parent_path();  // "Posture.mlmodelc/"
    const std::string extension = location.extension().string();
    const bool compiledAlready = extension == ".mlmodelc";

    // Called a second time only after a damaged cache entry was removed; for an already compiled
    // folder it just returns the location.
    auto compiledModel = [&]() -> fs::path {
        if (compiledAlready) return location;
        if (extension == ".ostrel-model") return SealedModel::open(location, compileCacheDir, factory);
        return OnnxPostureRuntime::compile(location, compileCacheDir, factory);
    };
    // Filled before the retry so that both a rebuilt runtime and a fallback report the discarded
    // entry; fellBack reads it by reference.
    std::optional<EngineSelection::DiscardedCacheEntry> discarded;
    auto fellBack = [&](EngineSelection::SimulatedLoadFailed failed) -> SelectedRuntime {
        return {simulatedRuntime(fallbackScenario), {std::move(failed), std::move(discarded)}};
    };
    try {
        fs::path compiled = compiledModel();
        std::shared_ptr<PostureModelRuntime> runtime;
        try {
            runtime = std::make_shared<OnnxPostureRuntime>(compiled, factory);
        } catch (const std::exception& e) {
            // A folder given as already compiled is never removed or rebuilt: its load failure
            // goes straight to the simulated fallback.
            if (compiledAlready) throw;
            // An entry of our own cache that cannot be used (damaged, or its network not a regular file): build it
            // once more from the model itself.
            discarded = EngineSelection::DiscardedCacheEntry{compiled, e.what()};
            try {
                // An entry whose name stays would be taken as built: one that cannot be removed is not built again.
                ModelCache::removeEntry(compiled);
                runtime = std::make_shared<OnnxPostureRuntime>(compiledModel(), factory);
            } catch (const std::exception& again) {
                discarded->notBuilt = again.what();
                // Rethrows the retry's own failure, so a ModelCacheWriteError from removeEntry or
                // the rebuild is reported as a cache write failure.
                throw;
            }
        }
        return {std::move(runtime), {EngineSelection::RealModel{location.filename().string()}, std::move(discarded)}};
    } catch (const ModelCacheWriteError& e) {
        return fellBack({EngineSelection::CacheWriteFailure{e.error, e.makingCache}});
    } catch (const std::exception&) {
        // Any other std::exception, ModelCompileError and ModelFileError included, gives
        // SimulatedLoadFailed with no cacheWrite.
        return fellBack({});
    }
}

SelectedEngine realWithFallback(const std::optional<fs::path>& model, const fs::path& compileCacheDir,
                                MonitoringPipeline::Dependencies dependencies, Tuning tuning, std::string deviceID,
                                DayKey today, const SimScenario& fallbackScenario, PostureNetworkFactory& factory) {
    return pipelineOver(selectRuntime(model, compileCacheDir, fallbackScenario, factory), std::move(dependencies),
                        std::move(tuning), std::move(deviceID), today);
}

SelectedEngine pipelineOver(SelectedRuntime selected, MonitoringPipeline::Dependencies dependencies, Tuning tuning,
                            std::string deviceID, DayKey today) {
    // Only the runtime is replaced; the selection travels beside the pipeline for the application
    // to report.
    dependencies.runtime = std::move(selected.runtime);
    auto pipeline =
        std::make_unique<MonitoringPipeline>(std::move(dependencies), std::move(tuning), std::move(deviceID), today);
    return {std::move(pipeline), std::move(selected.selection)};
}

}  // namespace ostrel
