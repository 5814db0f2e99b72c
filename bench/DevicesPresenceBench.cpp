// One presence sample with the detector's parameters, single-threaded: on a frame with a face and
// on an empty room (the upper-body cascade runs too, as no face is found). Target: under 6 ms each.
#include <benchmark/benchmark.h>

#include <opencv2/core/utility.hpp>

#include "../tests/Devices/PresencePhotos.hpp"
#include "Engine/Devices/PresenceDetector.hpp"

namespace {

void samplePhoto(benchmark::State& state, ostrel::FrameBuffer picture, bool expectPresent) {
    cv::setNumThreads(1);
    ostrel::ModelInputFrame frame{std::move(picture), {}};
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
    samplePhoto(state, ostrel::test::facePhotoFrame(), true);
}
void BM_PresenceSampleEmptyRoom(benchmark::State& state) {
    samplePhoto(state, ostrel::test::photoFrame("home.jpg"), false);
}
BENCHMARK(BM_PresenceSampleFace)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PresenceSampleEmptyRoom)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
