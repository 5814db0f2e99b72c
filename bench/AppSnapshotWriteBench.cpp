// One snapshot write of the application's MCP side: build the snapshot from a monitoring update with a known frame,
// encode it and replace the file atomically (a fresh temporary, flushed, renamed, the folder synced) in a temporary
// folder.
// Target: under 2 ms mean. The flush makes the whole write slower than that on ordinary disks, so the writer
// leaves the file work to the application worker; the second benchmark is what stays on the GUI thread.
#include <benchmark/benchmark.h>

#include <vector>

#include "../tests/Support/TempDir.hpp"
#include "App/PostureCoordinator.hpp"
#include "MCPShared/SnapshotBuilder.hpp"
#include "MCPShared/SnapshotFile.hpp"

namespace {

using namespace ostrel;

EngineUpdate monitoringUpdate(Instant now) {
    const DayKey day{2026, 3, 2};
    EngineUpdate update = PostureCoordinator::initialUpdate(day, "BENCH-DEVICE");
    update.runState = RunState{RunState::Monitoring{}};
    update.frame = PostureFrame{DerivedFrame{
        .tiltDeg = 27.4,
        .loadKg = 15.62,
        .zone = Zone::watch,
        .htPitchDeg = 21.8,
        .htYaw = GatedAngle{GatedAngle::Valid{-6.3}},
        .htRoll = GatedAngle{GatedAngle::Valid{2.1}},
        .shoulderElev = 0.04,
        .patterns = DetectedPatterns{.forwardHead = true, .lean = LeanDirection::left, .shoulderTilt = false},
        .confidence = 0.91,
        .presence = true,
        .timestamp = now,
    }};
    update.fatigue.fatigue = 42.5;
    update.fatigue.dailyLoadRatio = 0.3649;
    update.fatigue.peak = PeakRecord{.kg = 21.3, .at = now};
    update.todayLedger.monitoredSeconds = 14'400;
    update.todayLedger.healthySeconds = 9'000;
    update.todayLedger.heavySeconds = 1'200;
    update.todayLedger.nudgesShown = 4;
    update.todayLedger.unloads = 2;
    return update;
}

// What one write is made of: the newest update, the settings block, the cached tuning and streak.
struct Inputs {
    Instant now = instantFromUnixSeconds(1'772'445'600);
    EngineUpdate update = monitoringUpdate(now);
    SettingsBlock settings{.unit = "kg", .nudgesEnabled = true, .menuBarNumber = "fatigue", .monitoring = true};
    Tuning tuning = [] {
        Tuning t = Tuning::defaults();
        t.personalThresholdKg = 14;
        t.sources[TuningKey::personalThresholdKg] = TuningSource::mcp;
        return t;
    }();

    MCPSnapshot build() const {
        return buildSnapshot(update, settings, tuning, std::vector<PendingTuningRequest>{}, StreakInfo{3, 5}, "1.4.0",
                             now);
    }
};

void BM_SnapshotWrite(benchmark::State& state) {
    test::TempDir dir;
    const auto target = mcpSnapshotPath(dir.path());
    const Inputs in;
    for (auto _ : state) {
        if (!writeMCPSnapshot(in.build(), target)) state.SkipWithError("snapshot write failed");
    }
}
BENCHMARK(BM_SnapshotWrite)->Unit(benchmark::kMicrosecond);

// The GUI thread's share of a write: build the snapshot (the worker encodes and writes it).
void BM_SnapshotBuild(benchmark::State& state) {
    const Inputs in;
    for (auto _ : state) {
        benchmark::DoNotOptimize(in.build());
    }
}
BENCHMARK(BM_SnapshotBuild)->Unit(benchmark::kMicrosecond);

// Encoding alone, the part of the worker's job besides the file system.
void BM_SnapshotEncode(benchmark::State& state) {
    const Inputs in;
    const MCPSnapshot snapshot = in.build();
    for (auto _ : state) {
        benchmark::DoNotOptimize(snapshot.encode());
    }
}
BENCHMARK(BM_SnapshotEncode)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
