// The posture runtime with the tiny test model: one push, and one push plus an inference (the
// pipeline infers on every third frame), single-threaded.
#include <benchmark/benchmark.h>

#include <filesystem>

#include <opencv2/core/utility.hpp>

#include "Engine/Devices/OnnxPostureRuntime.hpp"

namespace {

std::filesystem::path tinyModelFolder() {
    return std::filesystem::path(OSTREL_SOURCE_DIR) / "tests" / "Devices" / "models";
}

// A compiled-model folder with the tiny model, made once.
std::filesystem::path compiledTinyModel() {
    static const std::filesystem::path folder = [] {
        auto path = std::filesystem::temp_directory_path() / "ostrel-bench-tiny.mlmodelc";
        std::filesystem::create_directories(path);
        std::filesystem::copy_file(tinyModelFolder() / "posture-tiny.onnx", path / "model.onnx",
                                   std::filesystem::copy_options::overwrite_existing);
        return path;
    }();
    return folder;
}

ostrel::ModelInputFrame frame(double t) {
    return {ostrel::FrameBuffer{384, 288, std::vector<std::uint8_t>(384 * 288 * 3, 77)},
            ostrel::instantFromUnixSeconds(t)};
}

void BM_Push(benchmark::State& state) {
    cv::setNumThreads(1);
    ostrel::OnnxPostureRuntime runtime(compiledTinyModel());
    auto f = frame(0);
    for (auto _ : state) benchmark::DoNotOptimize(runtime.push(f));
}
BENCHMARK(BM_Push)->Unit(benchmark::kMicrosecond);

void BM_PushAndInfer(benchmark::State& state) {
    cv::setNumThreads(1);
    ostrel::OnnxPostureRuntime runtime(compiledTinyModel());
    auto f = frame(0);
    for (int i = 0; i < 16; ++i) runtime.push(f);
    runtime.infer();  // the first run sets the network up
    for (auto _ : state) {
        runtime.push(f);
        auto step = runtime.infer();
        if (!step.output()) state.SkipWithError("no output");
        benchmark::DoNotOptimize(step);
    }
}
BENCHMARK(BM_PushAndInfer)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
