// The monitoring pipeline's frame step over the simulated runtime and the always-present sampler,
// day-file saves into a temporary folder included (one per minute of frame time).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "Engine/AlwaysPresentSampler.hpp"
#include "Engine/MonitoringPipeline.hpp"
#include "Engine/SimulatedPostureRuntime.hpp"
#include "Foundation/Calendar.hpp"
#include "Foundation/Clock.hpp"
#include "Foundation/Executor.hpp"
#include "Store/CalibrationStore.hpp"
#include "Store/DayStore.hpp"

namespace {

using namespace ostrel;

// A frame source the benchmark feeds by hand.
class HandFedCamera final : public CaptureDevice {
public:
    Result<Unit, CameraError> start(const std::optional<std::string>&) override { return Unit{}; }
    void stop() override {}
    FrameQueue& frames() override { return frames_; }

private:
    FrameQueue frames_ = FrameQueue::unbounded();
};

std::filesystem::path makeTempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ostrel-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

void BM_PipelineFrameStep(benchmark::State& state) {
    const std::filesystem::path folder = makeTempFolder();
    {
        FakeClock clock(instantFromUnixSeconds(1'772'442'000));
        FixedOffsetCalendar calendar(0);
        ManualExecutor executor(clock);
        auto camera = std::make_shared<HandFedCamera>();
        auto calibrationStore = std::make_shared<CalibrationStore>(folder / "calibration.json");
        (void)calibrationStore->save(CalibrationProfile{.source = BaselineSource::explicit_,
                                                        .baselineNfDeg = 6,
                                                        .baselineTorsoPitchDeg = -12,
                                                        .slouch = std::nullopt,
                                                        .calibratedAt = clock.now(),
                                                        .cameraID = "default"});
        auto pipeline = MonitoringPipeline::simulated(
            MonitoringPipeline::Dependencies{.runtime = nullptr,
                                             .camera = camera,
                                             .presence = std::make_shared<AlwaysPresentSampler>(),
                                             .dayStore = std::make_shared<DayStore>(folder / "days", *calibrationStore),
                                             .calibrationStore = calibrationStore,
                                             .autoPool = std::make_shared<AutoPoolStore>(folder / "auto-baseline-pool.json"),
                                             .analytics = nullptr,
                                             .clock = &clock,
                                             .calendar = &calendar,
                                             .executor = &executor},
            Tuning::defaults(), "bench-device", DayKey::of(clock.now(), calendar),
            SimScenario{SimScenario::TypicalAfternoon{}});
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
