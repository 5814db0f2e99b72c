// One presence sample with the detector's parameters, single-threaded (target: under 6 ms while the
// person has not moved): a person sitting still (the same frame every sample), a person who moved
// between two samples (two frames with the face far apart, in turn), and an empty room (the
// upper-body cascade runs too, as no face is found).
#include <benchmark/benchmark.h>

#include <vector>

#include <opencv2/core/utility.hpp>

#include "../tests/Devices/PresencePhotos.hpp"
#include "Engine/Devices/PresenceDetector.hpp"

namespace {

using namespace ostrel;

// Samples the pictures in turn, one per iteration.
void samplePhotos(benchmark::State& state, std::vector<FrameBuffer> pictures, bool expectPresent) {
    cv::setNumThreads(1);
    PresenceDetector detector;
    double t = 0;
    std::size_t next = 0;
    for (auto _ : state) {
        ModelInputFrame frame{pictures[next], instantFromUnixSeconds(t += 2)};  // past the 2 s gate every time
        next = (next + 1) % pictures.size();
        auto sample = detector.sample(frame);
        if (!sample || sample->present != expectPresent) state.SkipWithError("unexpected presence answer");
        benchmark::DoNotOptimize(sample);
    }
}

void BM_PresenceSampleFaceStill(benchmark::State& state) {
    samplePhotos(state, {test::facePhotoFrame()}, true);
}
void BM_PresenceSampleFaceAfterMove(benchmark::State& state) {
    samplePhotos(state, {test::photoFrame("messi5.jpg", cv::Rect(75, 22, 240, 180)),
                         test::photoFrame("messi5.jpg", cv::Rect(165, 42, 240, 180))},
                 true);
}
void BM_PresenceSampleEmptyRoom(benchmark::State& state) {
    samplePhotos(state, {test::photoFrame("home.jpg")}, false);
}
BENCHMARK(BM_PresenceSampleFaceStill)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PresenceSampleFaceAfterMove)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PresenceSampleEmptyRoom)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
