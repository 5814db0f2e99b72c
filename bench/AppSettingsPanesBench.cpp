// The settings window's work on files. Counting damaged day files runs on the GUI thread each time the Privacy
// pane appears (target under 2 ms over a year of day files); the MCP pane's appear work reads the whole audit
// log on the GUI thread (target under 16 ms for 10,000 lines); exports of a year of full days run on the worker
// (target under 500 ms per format).
#include <benchmark/benchmark.h>

#include <fstream>

#include <QCoreApplication>

#include "../tests/Support/TempDir.hpp"
#include "App/PostureCoordinator.hpp"
#include "BenchPipeline.hpp"
#include "Engine/SimulatedPostureRuntime.hpp"
#include "MCP/MCPAuditEntry.hpp"
#include "MCP/MCPInboxWatcher.hpp"
#include "Settings/AppSettings.hpp"
#include "Settings/SettingsStore.hpp"
#include "Settings/SettingsView/SettingsLines.hpp"
#include "Store/DayStore.hpp"

namespace {

using namespace ostrel;
namespace fs = std::filesystem;

// 365 full days (288 buckets each) and five set-aside files.
struct YearOfDays {
    YearOfDays() {
        fs::create_directories(days);
        CivilDate date{2025, 1, 1};
        for (int i = 0; i < 365; ++i, date = addDays(date, 1)) {
            DayLedger ledger = DayLedger::fresh("BENCH-DEVICE", DayKey::from(date), FatigueState{});
            for (int b = 0; b < 288; ++b)
                ledger.buckets.push_back(Bucket5m{b * 5, 11.0 + b % 7 * 0.37, 14.5 + b % 5, BucketState::good, 35});
            std::ofstream(days / DayStore::fileName(ledger.date)) << ledger.toJson().dump();
        }
        for (int i = 0; i < 5; ++i) std::ofstream(days / ("2024-12-0" + std::to_string(i + 1) + ".json.corrupt"));
    }
    test::TempDir dir;
    fs::path days = dir.path() / "days";
    CalibrationStore calibration{dir.path() / "calibration.json"};
    DayStore store{days, calibration};
};

YearOfDays& year() {
    static YearOfDays shared;
    return shared;
}

void ScanCorrupt(benchmark::State& state) {
    const fs::path days = year().days;
    for (auto _ : state) benchmark::DoNotOptimize(SettingsLines::countCorrupt(days));
}
BENCHMARK(ScanCorrupt)->Unit(benchmark::kMillisecond);

void ExportYear(benchmark::State& state) {
    const auto format = static_cast<ExportFormat>(state.range(0));
    const fs::path target = year().dir.path() / "export.out";
    for (auto _ : state) benchmark::DoNotOptimize(year().store.export_(format, target));
}
BENCHMARK(ExportYear)
    ->Arg(static_cast<int>(ExportFormat::csv))
    ->Arg(static_cast<int>(ExportFormat::json))
    ->Unit(benchmark::kMillisecond);

// What the MCP pane does when it appears: read the last ten entries of the log and format their lines.
void McpPaneAppear(benchmark::State& state) {
    test::TempDir dir;
    fs::create_directories(dir.path() / "mcp");
    {
        std::ofstream log(dir.path() / "mcp" / "audit.jsonl");
        for (int i = 0; i < 10'000; ++i)
            log << MCPAuditEntry{instantFromUnixSeconds(1'751'965'920 + i), "heavy_enter_s", 14.0 + i % 9, true, "auto"}
                       .encode()
                       .value()
                << "\n";
    }
    // The watcher needs a coordinator in front of a pipeline, though reading the log never reaches them.
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    test::TempDir engineDir;
    bench::PipelineBed bed(engineDir.path(), 10, -12);
    MonitoringPipeline pipeline(bed.dependencies(std::make_shared<SimulatedPostureRuntime>()), Tuning::defaults(),
                                "BENCH-DEVICE", bed.today());
    PostureCoordinator coordinator(pipeline, bed.today(), "BENCH-DEVICE");
    AppSettings settings(openSettingsFile(QString::fromStdString((engineDir.path() / "settings.ini").string())));
    MCPInboxWatcher inbox(coordinator, settings, dir.path() / "mcp");
    const FixedOffsetCalendar utc;
    for (auto _ : state) {
        for (const auto& entry : inbox.recentAudit(10)) benchmark::DoNotOptimize(SettingsLines::auditLine(entry, utc));
    }
}
BENCHMARK(McpPaneAppear)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
