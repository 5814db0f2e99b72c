// Exporting the day store: 365 and 3,650 full days (288 buckets each) as JSON and as CSV (target for
// 3,650 days of JSON: at most 3 s, with memory that does not grow with the days). Reports the
// growth of the process's peak resident memory during one export beside the bytes written. The
// test command's short pass (--benchmark_min_time given) exports the 365 days only.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "../tests/Store/GeneratedDays.hpp"
#include "../tests/Support/TempDir.hpp"
#include "Foundation/Calendar.hpp"
#include "Store/DayStore.hpp"

namespace {

using namespace ostrel;
namespace fs = std::filesystem;

// A field of /proc/self/status in MB ("VmRSS", "VmHWM").
double statusMB(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with(field + ":")) return std::stod(line.substr(field.size() + 1)) / 1024;
    }
    return 0;
}

// Starts the peak resident memory afresh from the current resident memory.
void resetPeakMemory() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

void exportDays(benchmark::State& state, ExportFormat format) {
    const int dayCount = static_cast<int>(state.range(0));
    test::TempDir dir;
    CalibrationStore calibration(dir / "calibration.json");
    DayStore store(dir / "days", calibration);
    // Written plainly: the store's own saves flush every file to disk, which would make the setup
    // longer than the export.
    fs::create_directories(dir / "days");
    DayKey key{2016, 1, 1};
    for (int seed = 0; seed < dayCount; ++seed) {
        std::ofstream(dir / "days" / DayStore::fileName(key)) << test::generatedDay(key, seed).encode().value();
        key = DayKey::from(addDays(key.civil(), 1));
    }
    const fs::path out = dir / "export";
    double peakGrowthMB = 0;
    for (auto _ : state) {
        state.PauseTiming();
        resetPeakMemory();
        const double residentBeforeMB = statusMB("VmRSS");
        state.ResumeTiming();
        if (!store.export_(format, out)) state.SkipWithError("the export failed");
        state.PauseTiming();
        peakGrowthMB = std::max(peakGrowthMB, statusMB("VmHWM") - residentBeforeMB);
        state.ResumeTiming();
    }
    state.counters["peak_growth_MB"] = peakGrowthMB;
    state.counters["bytes_written"] = static_cast<double>(fs::file_size(out));
}

void BM_ExportJson(benchmark::State& state) {
    exportDays(state, ExportFormat::json);
}
void BM_ExportCsv(benchmark::State& state) {
    exportDays(state, ExportFormat::csv);
}
}  // namespace

int main(int argc, char** argv) {
    bool shortPass = false;
    for (int i = 1; i < argc; ++i) shortPass = shortPass || std::string_view(argv[i]).starts_with("--benchmark_min_time");
    for (auto* exported : {benchmark::RegisterBenchmark("BM_ExportJson", BM_ExportJson),
                           benchmark::RegisterBenchmark("BM_ExportCsv", BM_ExportCsv)}) {
        exported->Arg(365)->Unit(benchmark::kMillisecond)->UseRealTime();
        if (!shortPass) exported->Arg(3650);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
