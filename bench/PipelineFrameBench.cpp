// The monitoring pipeline's frame step over the simulated runtime and the always-present sampler,
// day-file saves into a temporary folder included (one per minute of frame time).
#include <benchmark/benchmark.h>

#include "BenchPipeline.hpp"
#include "Engine/SimulatedPostureRuntime.hpp"

namespace {

using namespace ostrel;
using bench::makeTempFolder;

void BM_PipelineFrameStep(benchmark::State& state) {
    const std::filesystem::path folder = makeTempFolder();
    {
        bench::PipelineBed bed(folder, 6, -12);
        auto& clock = bed.clock;
        auto& executor = bed.executor;
        auto camera = bed.camera;
        auto pipeline = MonitoringPipeline::simulated(bed.dependencies(nullptr), Tuning::defaults(), "bench-device",
                                                      bed.today(), SimScenario{SimScenario::TypicalAfternoon{}});
        pipeline->start();
        executor.runUntilIdle();
        std::uint64_t frames = 0;
        for (auto _ : state) {
            clock.advance(1.0 / 7);
            camera->frames().push(ModelInputFrame{FrameBuffer{384, 288, {}}, clock.now()});
            executor.runUntilIdle();
            ++frames;
        }
        benchmark::DoNotOptimize(pipeline->updates().take());
        state.counters["saves"] = static_cast<double>(frames) / (7 * 60);
        pipeline->shutdown();
        executor.runUntilIdle();
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_PipelineFrameStep)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
