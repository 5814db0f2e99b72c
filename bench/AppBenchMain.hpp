#pragma once
// The main() of the application's widget benchmarks: Qt on the offscreen platform at the reference 96 dpi, with
// the embedded fonts, so figures do not depend on the desktop the benchmark runs on.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>

#include "DesignSystem/Resources.hpp"

namespace ostrel {

inline int runAppBenchmarks(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("QT_FONT_DPI", "96", 1);
    QApplication app(argc, argv);
    initApplicationResources();
    registerApplicationFonts();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace ostrel
