// The engine as it runs in the application, in real time: the monitoring pipeline on a serial
// executor thread, the real presence detector, and a recorded picture delivered at 7 frames a second.
// Reports the CPU time of the whole process (getrusage, every thread) per second of wall time as a
// percentage of one core, and the process's resident memory.
//
// - Presence only: the simulated posture model (target: under 0.6 % of a core).
// - The whole engine: the shipped sealed model opened through the engine's own runtime selection,
//   as the application builds it (target: under 5 % of a core, at most 1.1 times the bare forward
//   below, and under 100 MB resident).
// - The bare forward: the same ONNX graph in OpenCV alone on one thread, one forward per inference
//   the engine made, as the share of a core it costs at the engine's rate of inferences.
//
// The real figures take 60 s per run: run the program without arguments, or with --realtime_s=N for
// another length. When --benchmark_min_time is given (the test command's short pass) and --realtime_s
// is not, each run lasts 2.5 s.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <fstream>
#include <string_view>
#include <thread>

#include <opencv2/core/utility.hpp>
#include <opencv2/dnn.hpp>

#include "../tests/Devices/PresencePhotos.hpp"
#include "BenchPipeline.hpp"
#include "Engine/Devices/EngineSelection.hpp"
#include "Engine/Devices/PresenceDetector.hpp"
#include "Engine/SimulatedFrameTicker.hpp"
#include "Engine/SimulatedPostureRuntime.hpp"

namespace {

using namespace ostrel;
namespace fs = std::filesystem;

double runSeconds = 60;
// Inferences per second of the last whole-engine run; the bare forward runs at this rate.
double engineInferencesPerS = 7.0 / 3;

double processCpuS() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The process's resident memory now, in MB (VmRSS of /proc/self/status).
double residentMB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmRSS:")) return std::stod(line.substr(6)) / 1024;
    }
    return 0;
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

// A runtime counting the inferences that gave an output.
class CountingRuntime final : public PostureModelRuntime {
public:
    explicit CountingRuntime(std::shared_ptr<PostureModelRuntime> runtime) : runtime_(std::move(runtime)) {}
    int abiVersion() const override { return runtime_->abiVersion(); }
    void reset() override { runtime_->reset(); }
    int push(const ModelInputFrame& frame) override { return runtime_->push(frame); }
    InferenceStep infer() override {
        auto step = runtime_->infer();
        if (step.output()) ++outputs;
        return step;
    }
    std::atomic<int> outputs{0};

private:
    std::shared_ptr<PostureModelRuntime> runtime_;
};

// The posture model of the run: the simulated one, or the shipped model as the application opens it.
enum class Model { simulated, shipped };

FrameBuffer person() {
    return test::pictureFrame("/usr/lib/python3/dist-packages/skimage/data/astronaut.png", cv::Rect(0, 0, 512, 384));
}

void runPipeline(benchmark::State& state, FrameBuffer picture, Model model) {
    const fs::path folder = bench::makeTempFolder();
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
        const DayKey today = DayKey::of(clock.now(), SystemCalendar::shared());
        std::unique_ptr<MonitoringPipeline> pipeline;
        std::shared_ptr<CountingRuntime> counting;
        if (model == Model::simulated) {
            pipeline = MonitoringPipeline::simulated(dependencies, Tuning::defaults(), "bench-device", today,
                                                     SimScenario{SimScenario::TypicalAfternoon{}});
        } else {
            SelectedRuntime selected = selectRuntime(fs::path(OSTREL_MODEL_FILE), folder / "model-cache",
                                                     SimScenario{SimScenario::Manual{0}});
            if (!selected.selection.is<EngineSelection::RealModel>()) {
                state.SkipWithError("the shipped model did not load");
                return;
            }
            counting = std::make_shared<CountingRuntime>(std::move(selected.runtime));
            dependencies.runtime = counting;
            pipeline = std::make_unique<MonitoringPipeline>(dependencies, Tuning::defaults(), "bench-device", today);
        }
        for (auto _ : state) {
            pipeline->start();
            // The window fills in 16 frames and the network's first run sets it up: measure after that.
            std::this_thread::sleep_for(std::chrono::seconds(model == Model::shipped ? 4 : 0));
            const int outputsBefore = counting ? counting->outputs.load() : 0;
            const double cpuBeforeS = processCpuS();
            const auto wallBefore = std::chrono::steady_clock::now();
            std::this_thread::sleep_for(std::chrono::duration<double>(runSeconds));
            const double wallS = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
            const double cpuS = processCpuS() - cpuBeforeS;
            state.SetIterationTime(wallS);
            state.counters["cpu_pct_of_core"] = 100 * cpuS / wallS;
            state.counters["presence_samples"] = presence->samples.load();
            state.counters["wall_s"] = wallS;
            state.counters["resident_MB"] = residentMB();
            if (counting) {
                engineInferencesPerS = (counting->outputs.load() - outputsBefore) / wallS;
                state.counters["inferences_per_s"] = engineInferencesPerS;
            }
        }
        pipeline->shutdown();
        executor.drain();
    }
    fs::remove_all(folder);
}

void BM_RealTimeFacePicture(benchmark::State& state) {
    runPipeline(state, test::facePhotoFrame(), Model::simulated);
}
void BM_RealTimeEmptyRoom(benchmark::State& state) {
    runPipeline(state, test::photoFrame("home.jpg"), Model::simulated);
}
void BM_RealTimeWholeEngine(benchmark::State& state) {
    runPipeline(state, person(), Model::shipped);
}
BENCHMARK(BM_RealTimeFacePicture)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_RealTimeEmptyRoom)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_RealTimeWholeEngine)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// The graph the engine runs, forwarded by OpenCV alone on one thread over the same picture in every
// slot of the window: the floor the engine's own cost is measured against.
void BM_BareForwardOneThread(benchmark::State& state) {
    const int threadsBefore = cv::getNumThreads();
    cv::setNumThreads(1);
    cv::dnn::Net net = cv::dnn::readNetFromONNX((fs::path(OSTREL_MODEL_PACKAGE) / "model.onnx").string());
    net.setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
    net.setPreferableTarget(cv::dnn::DNN_TARGET_CPU);
    const FrameBuffer picture = person();
    const int shape[] = {1, 16, 3, picture.height, picture.width};
    cv::Mat input(5, shape, CV_32F);
    const std::size_t pixels = std::size_t(picture.width) * picture.height;
    float* slot = input.ptr<float>();
    for (int k = 0; k < 16; ++k, slot += 3 * pixels) {
        for (std::size_t p = 0; p < pixels; ++p) {
            for (std::size_t c = 0; c < 3; ++c) slot[c * pixels + p] = picture.rgb[3 * p + c] / 255.0f;
        }
    }
    net.setInput(input, "frames");
    net.forward("slots");  // the first run sets the network up
    const double cpuBeforeS = processCpuS();
    std::int64_t forwards = 0;
    for (auto _ : state) {
        net.setInput(input, "frames");
        benchmark::DoNotOptimize(net.forward("slots"));
        ++forwards;
    }
    const double forwardCpuS = (processCpuS() - cpuBeforeS) / static_cast<double>(forwards);
    state.counters["cpu_ms_per_forward"] = 1000 * forwardCpuS;
    state.counters["cpu_pct_of_core_at_engine_rate"] = 100 * forwardCpuS * engineInferencesPerS;
    state.counters["engine_inferences_per_s"] = engineInferencesPerS;
    cv::setNumThreads(threadsBefore);
}
BENCHMARK(BM_BareForwardOneThread)->Unit(benchmark::kMillisecond);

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
