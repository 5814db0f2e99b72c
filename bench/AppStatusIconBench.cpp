// The tray icon of one presentation: the glyph and the number at every size the icon carries, as the status item
// renders it whenever its number, state or style change.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>

#include "AppBenchMain.hpp"
#include "DesignSystem/Resources.hpp"
#include "MenuBar/BurstMarkRenderer.hpp"

namespace {

using namespace ostrel;

void BM_StatusIconSet(benchmark::State& state, MenuBarPresentation presentation, IconStyle style) {
    for (auto _ : state) {
        QIcon icon = BurstMarkRenderer::icon(presentation, style, QColor(Qt::black));
        benchmark::DoNotOptimize(icon);
    }
}
BENCHMARK_CAPTURE(BM_StatusIconSet, glyphOnly, MenuBarPresentation{}, IconStyle::color)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_StatusIconSet, fatigueNumber, MenuBarPresentation{"42", PostureState::watch}, IconStyle::color)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_StatusIconSet, loadNumberTemplate, MenuBarPresentation{"8.5 kg", PostureState::heavy},
                  IconStyle::template_)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return ostrel::runAppBenchmarks(argc, argv);
}
