// One presence sample with the detector's parameters, single-threaded: on a frame with a face and
// on an empty room (the upper-body cascade runs too, as no face is found).
#include <benchmark/benchmark.h>

#include <opencv2/core/utility.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "Engine/Devices/FrameConversion.hpp"
#include "Engine/Devices/PresenceDetector.hpp"

namespace {

ostrel::FrameBuffer photo(const char* name, cv::Rect crop) {
    cv::Mat bgr = cv::imread(std::string("/usr/share/doc/opencv-doc/examples/data/") + name, cv::IMREAD_COLOR);
    if (bgr.empty()) return {};
    cv::Mat rgb;
    cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
    if (crop.area() > 0) rgb = rgb(crop).clone();
    return ostrel::FrameConversion::toModelFrame(rgb.data, rgb.cols, rgb.rows, rgb.step);
}

void samplePhoto(benchmark::State& state, const char* name, cv::Rect crop, bool expectPresent) {
    cv::setNumThreads(1);
    ostrel::ModelInputFrame frame{photo(name, crop), {}};
    if (frame.rgb.rgb.empty()) {
        state.SkipWithError("sample photo missing (opencv-doc)");
        return;
    }
    ostrel::PresenceDetector detector;
    double t = 0;
    for (auto _ : state) {
        frame.capturedAt = ostrel::instantFromUnixSeconds(t += 2);  // past the 2 s gate every time
        auto sample = detector.sample(frame);
        if (!sample || sample->present != expectPresent) state.SkipWithError("unexpected presence answer");
        benchmark::DoNotOptimize(sample);
    }
}

void BM_PresenceSampleFace(benchmark::State& state) {
    samplePhoto(state, "messi5.jpg", cv::Rect(125, 22, 240, 180), true);
}
void BM_PresenceSampleEmptyRoom(benchmark::State& state) {
    samplePhoto(state, "home.jpg", {}, false);
}
BENCHMARK(BM_PresenceSampleFace)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PresenceSampleEmptyRoom)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
