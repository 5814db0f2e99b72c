// The status popover: opening it (build, layout and first paint of the main page), a new engine update applied to
// the open main page, and the open peek taking one camera frame and one update. Updates come at about 7 a second,
// so the open popover should stay well under a few milliseconds per update.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "../tests/App/Support/PopoverUpdates.hpp"
#include "../tests/App/Support/PreviewFrames.hpp"
#include "AppBenchMain.hpp"
#include "DesignSystem/PreviewFeed.hpp"
#include "DesignSystem/Resources.hpp"
#include "Popover/PeekPreviewController.hpp"
#include "Popover/PopoverRootView.hpp"

namespace ostrel {
namespace {

// Two watch-zone updates that differ in every figure the main page shows.
std::pair<EngineUpdate, EngineUpdate> alternatingUpdates() {
    EngineUpdate a = test::watchUpdate();
    EngineUpdate b = test::popoverUpdate(RunState{RunState::Monitoring{}}, test::knownFrame(26.0, 17.4, Zone::watch));
    b.fatigue.fatigue = 63.2;
    b.fatigue.dailyLoadRatio = 0.79;
    b.todayLedger.healthySeconds += 60;
    return {a, b};
}

void paint(QWidget& widget, QImage& target) {
    target.fill(Qt::transparent);
    widget.render(&target);
}

void BM_OpenPopoverForWatchUpdate(benchmark::State& state) {
    const EngineUpdate update = test::watchUpdate();
    QImage target(PopoverRootView::widthPx, 600, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        PopoverRootView root({.update = update});
        root.resize(root.sizeHint());
        QCoreApplication::sendPostedEvents();
        paint(root, target);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_OpenPopoverForWatchUpdate)->Unit(benchmark::kMillisecond);

void BM_UpdateOpenMainPage(benchmark::State& state) {
    const auto [a, b] = alternatingUpdates();
    PopoverRootView root({.update = a});
    root.resize(root.sizeHint());
    root.show();
    QCoreApplication::processEvents();
    bool flip = false;
    for (auto _ : state) {
        root.apply(flip ? a : b);
        flip = !flip;
        QCoreApplication::sendPostedEvents();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_UpdateOpenMainPage)->Unit(benchmark::kMicrosecond);

// The same with the page painted again after each update, as the screen would.
void BM_UpdateOpenMainPageAndPaint(benchmark::State& state) {
    const auto [a, b] = alternatingUpdates();
    PopoverRootView root({.update = a});
    root.resize(root.sizeHint());
    QImage target(root.size(), QImage::Format_ARGB32_Premultiplied);
    bool flip = false;
    for (auto _ : state) {
        root.apply(flip ? a : b);
        flip = !flip;
        QCoreApplication::sendPostedEvents();
        paint(root, target);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_UpdateOpenMainPageAndPaint)->Unit(benchmark::kMicrosecond);

// The open peek: one frame through the tap to the picture, one update, and the page painted.
void BM_OpenPeekTakesAFrameAndAnUpdate(benchmark::State& state) {
    const auto [a, b] = alternatingUpdates();
    PreviewFeed feed;
    PeekPreviewController controller(&feed, [] { return true; });
    PopoverRootView root({.update = a, .peekPreview = &controller, .initialRoute = PopoverRoute::peek});
    root.resize(root.sizeHint());
    root.show();
    QCoreApplication::processEvents();
    QImage target(root.size(), QImage::Format_ARGB32_Premultiplied);
    const PreviewFeed::FrameTap tap = feed.tap();
    const ModelInputFrame frame = bandedFrame();
    bool flip = false;
    for (auto _ : state) {
        tap(frame);
        QCoreApplication::processEvents();
        root.apply(flip ? a : b);
        flip = !flip;
        QCoreApplication::sendPostedEvents();
        paint(root, target);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_OpenPeekTakesAFrameAndAnUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace ostrel

int main(int argc, char** argv) {
    return ostrel::runAppBenchmarks(argc, argv);
}
