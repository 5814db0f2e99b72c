// The live camera preview: what the frame tap costs the capture thread per frame, and what drawing one frame
// costs the GUI thread. At 7 fps a preview should stay under 3 % of a core.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "AppBenchMain.hpp"
#include "DesignSystem/PreviewFeed.hpp"
#include "DesignSystem/PreviewWidget.hpp"

namespace ostrel {
namespace {

ModelInputFrame cameraFrame() {
    ModelInputFrame frame;
    frame.rgb.width = 384;
    frame.rgb.height = 288;
    frame.rgb.rgb.resize(384 * 288 * 3);
    for (std::size_t i = 0; i < frame.rgb.rgb.size(); ++i) frame.rgb.rgb[i] = static_cast<std::uint8_t>(i * 7);
    return frame;
}

void BM_TapWithoutSubscriber(benchmark::State& state) {
    PreviewFeed feed;
    const PreviewFeed::FrameTap tap = feed.tap();
    const ModelInputFrame frame = cameraFrame();
    for (auto _ : state) tap(frame);
    benchmark::DoNotOptimize(feed.copiedFrames());
}
BENCHMARK(BM_TapWithoutSubscriber);

// The capture thread's share: the copy into the slot and one queued hand-off (the GUI side runs between frames).
void BM_TapWithSubscriber(benchmark::State& state) {
    PreviewFeed feed;
    auto subscription = feed.subscribe();
    const PreviewFeed::FrameTap tap = feed.tap();
    const ModelInputFrame frame = cameraFrame();
    for (auto _ : state) {
        tap(frame);
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TapWithSubscriber)->Unit(benchmark::kMicrosecond);

// The GUI thread's share: the hand-off taking the frame into an image.
void BM_HandOffToGui(benchmark::State& state) {
    PreviewFeed feed;
    auto subscription = feed.subscribe();
    const PreviewFeed::FrameTap tap = feed.tap();
    const ModelInputFrame frame = cameraFrame();
    for (auto _ : state) {
        state.PauseTiming();
        tap(frame);
        state.ResumeTiming();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_HandOffToGui)->Unit(benchmark::kMicrosecond);

// One frame drawn aspect-filled into the peek's 308 x 235 box with its rounded corners.
void BM_DrawFrameInPeekBox(benchmark::State& state) {
    const QImage picture = PreviewFeed::imageOf(cameraFrame().rgb);
    QImage target(308, 235, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&target);
        PreviewWidget::paintPreview(painter, QRectF(0, 0, 308, 235), picture, 14);
        painter.end();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DrawFrameInPeekBox)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace ostrel

int main(int argc, char** argv) {
    return ostrel::runAppBenchmarks(argc, argv);
}
