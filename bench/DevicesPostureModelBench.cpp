// The shipped posture model: one inference on one thread (target: under 30 ms mean), and the
// monitoring pipeline at 7 frames per second over it (inference on one frame in three), reported as
// the share of one core that a second of camera frames costs (target: under 10 %).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include <opencv2/core/utility.hpp>

#include "../tests/Devices/PresencePhotos.hpp"
#include "BenchPipeline.hpp"
#include "Engine/Devices/EngineSelection.hpp"

namespace {

using namespace ostrel;
namespace fs = std::filesystem;

using bench::makeTempFolder;

FrameBuffer person() {
    return test::pictureFrame("/usr/lib/python3/dist-packages/skimage/data/astronaut.png", cv::Rect(0, 0, 512, 384));
}

std::shared_ptr<PostureModelRuntime> realRuntime(const fs::path& cache) {
    SelectedRuntime selected = selectRuntime(fs::path(OSTREL_MODEL_FILE), cache, SimScenario{SimScenario::Manual{0}});
    if (!selected.selection.is<EngineSelection::RealModel>()) throw std::runtime_error("the model did not load");
    return selected.runtime;
}

void BM_RealInference(benchmark::State& state) {
    cv::setNumThreads(1);
    const fs::path folder = makeTempFolder();
    {
        auto runtime = realRuntime(folder / "model-cache");
        ModelInputFrame frame{person(), instantFromUnixSeconds(0)};
        for (int i = 0; i < 16; ++i) runtime->push(frame);
        runtime->infer();  // the first run sets the network up
        for (auto _ : state) {
            auto step = runtime->infer();
            if (!step.output()) state.SkipWithError("no output");
            benchmark::DoNotOptimize(step);
        }
    }
    fs::remove_all(folder);
}
BENCHMARK(BM_RealInference)->Unit(benchmark::kMillisecond);

void BM_PipelineAt7FpsOverTheRealNetwork(benchmark::State& state) {
    cv::setNumThreads(1);
    const fs::path folder = makeTempFolder();
    {
        bench::PipelineBed bed(folder, 48, 50);
        auto& clock = bed.clock;
        auto& executor = bed.executor;
        auto camera = bed.camera;
        MonitoringPipeline pipeline(bed.dependencies(realRuntime(folder / "model-cache")), Tuning::defaults(),
                                    "bench-device", bed.today());
        pipeline.start();
        executor.runUntilIdle();
        const FrameBuffer photo = person();
        std::uint64_t frames = 0;
        for (auto _ : state) {
            clock.advance(1.0 / 7);
            camera->frames().push(ModelInputFrame{photo, clock.now()});
            executor.runUntilIdle();
            ++frames;
        }
        // Seconds of work per second of camera frames: the share of one core.
        state.counters["coreShare"] = benchmark::Counter(static_cast<double>(frames) / 7,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        pipeline.shutdown();
        executor.runUntilIdle();
    }
    fs::remove_all(folder);
}
BENCHMARK(BM_PipelineAt7FpsOverTheRealNetwork)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
