// The engine as it runs in the application, in real time: the monitoring pipeline on a serial
// executor thread, the simulated posture model, and the real presence detector over a recorded
// picture delivered at 7 frames a second. Reports the CPU time of the whole process (getrusage, every
// thread) per second of wall time as a percentage of one core (target: under 0.6 %).
//
// The real figure takes 30 s per picture: run the program without arguments, or with
// --realtime_s=N for another length. When --benchmark_min_time is given (the test command's short
// pass) and --realtime_s is not, each run lasts 2.5 s: two presence samples.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <string_view>
#include <thread>

#include "../tests/Devices/PresencePhotos.hpp"
#include "BenchPipeline.hpp"
#include "Engine/Devices/PresenceDetector.hpp"
#include "Engine/SimulatedFrameTicker.hpp"
#include "Engine/SimulatedPostureRuntime.hpp"

namespace {

using namespace ostrel;

double runSeconds = 30;

double processCpuS() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The detector, counting the samples it takes.
class CountingDetector final : public PresenceSampling {
public:
    std::optional<PresenceSample> sample(const ModelInputFrame& frame) override {
        auto sample = detector_.sample(frame);
        if (sample) ++samples;
        return sample;
    }
    std::atomic<int> samples{0};

private:
    PresenceDetector detector_;
};

void runPipeline(benchmark::State& state, FrameBuffer picture) {
    const std::filesystem::path folder = bench::makeTempFolder();
    {
        const Clock& clock = SystemClock::shared();
        SerialExecutor executor;
        auto camera = std::make_shared<SimulatedFrameTicker>(7, executor, clock, std::move(picture));
        auto presence = std::make_shared<CountingDetector>();
        auto calibration = bench::calibratedStore(folder, clock.now(), 6, -12);
        MonitoringPipeline::Dependencies dependencies{
            .runtime = nullptr,
            .camera = camera,
            .presence = presence,
            .dayStore = std::make_shared<DayStore>(folder / "days", *calibration),
            .calibrationStore = calibration,
            .autoPool = std::make_shared<AutoPoolStore>(folder / "auto-baseline-pool.json"),
            .analytics = nullptr,
            .clock = &clock,
            .calendar = &SystemCalendar::shared(),
            .executor = &executor};
        auto pipeline = MonitoringPipeline::simulated(dependencies, Tuning::defaults(), "bench-device",
                                                      DayKey::of(clock.now(), SystemCalendar::shared()),
                                                      SimScenario{SimScenario::TypicalAfternoon{}});
        for (auto _ : state) {
            const double cpuBeforeS = processCpuS();
            const auto wallBefore = std::chrono::steady_clock::now();
            pipeline->start();
            std::this_thread::sleep_for(std::chrono::duration<double>(runSeconds));
            const double wallS = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
            const double cpuS = processCpuS() - cpuBeforeS;
            state.SetIterationTime(wallS);
            state.counters["cpu_pct_of_core"] = 100 * cpuS / wallS;
            state.counters["presence_samples"] = presence->samples.load();
            state.counters["wall_s"] = wallS;
        }
        pipeline->shutdown();
        executor.drain();
    }
    std::filesystem::remove_all(folder);
}

void BM_RealTimeFacePicture(benchmark::State& state) {
    runPipeline(state, test::facePhotoFrame());
}
void BM_RealTimeEmptyRoom(benchmark::State& state) {
    runPipeline(state, test::photoFrame("home.jpg"));
}
BENCHMARK(BM_RealTimeFacePicture)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_RealTimeEmptyRoom)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    bool shortPass = false;
    bool lengthGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg.starts_with("--benchmark_min_time")) shortPass = true;
        if (arg.starts_with("--realtime_s=")) {
            std::string_view value = arg.substr(std::string_view("--realtime_s=").size());
            std::from_chars(value.data(), value.data() + value.size(), runSeconds);
            lengthGiven = true;
            argv[i] = argv[argc - 1];  // not a flag Google Benchmark knows
            --argc;
            --i;
        }
    }
    if (shortPass && !lengthGiven) runSeconds = 2.5;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
