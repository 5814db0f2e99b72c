// Conversion of a 640 x 480 camera picture into the 384 x 288 RGB model frame, single-threaded.
#include <benchmark/benchmark.h>

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include "Engine/Devices/FrameConversion.hpp"

namespace {

std::vector<std::uint8_t> cameraPicture() {
    std::vector<std::uint8_t> rgb(640 * 480 * 3);
    for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>((i * 7) ^ (i >> 9));
    return rgb;
}

// The conversion the camera source runs for every accepted frame (bilinear).
void BM_ToModelFrame(benchmark::State& state) {
    cv::setNumThreads(1);
    auto rgb = cameraPicture();
    for (auto _ : state) benchmark::DoNotOptimize(ostrel::FrameConversion::toModelFrame(rgb.data(), 640, 480, 640 * 3));
}
BENCHMARK(BM_ToModelFrame)->Unit(benchmark::kMicrosecond);

// The same scale with other filters, for comparison.
void BM_ScaleWith(benchmark::State& state) {
    cv::setNumThreads(1);
    auto rgb = cameraPicture();
    cv::Mat source(480, 640, CV_8UC3, rgb.data());
    cv::Mat target(288, 384, CV_8UC3);
    for (auto _ : state) cv::resize(source, target, target.size(), 0, 0, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_ScaleWith)
    ->Arg(cv::INTER_NEAREST)
    ->Arg(cv::INTER_LINEAR)
    ->Arg(cv::INTER_AREA)
    ->Arg(cv::INTER_CUBIC)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
