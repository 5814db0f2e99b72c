// The MCP server as a client meets it: how long from starting the process to the reply to
// "initialize", beside the same round trip through a trivial C++ program started in the same run
// (target: at most 1.1 times that; each program's CPU time as a share of one core over that span and
// its peak resident set are reported beside it), and how many "resources/read" one server process answers per
// second, of posture://config and of posture://buckets/today over a day of 288 buckets (targets:
// over 10,000 each).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/time.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "../tests/MCPShared/SnapshotExamples.hpp"
#include "../tests/Server/LiveServer.hpp"
#include "../tests/Support/TempDir.hpp"
#include "Domain/DayLedger.hpp"
#include "Foundation/Calendar.hpp"
#include "Foundation/Clock.hpp"
#include "Foundation/Files.hpp"
#include "MCPShared/SnapshotFile.hpp"

namespace {

using Clock = std::chrono::steady_clock;

void writeFreshSnapshot(const std::filesystem::path& supportDir) {
    ostrel::MCPSnapshot snapshot = ostrel::test::monitoringExample();
    snapshot.updatedAt = ostrel::SystemClock::shared().now();
    if (!ostrel::writeMCPSnapshot(snapshot, ostrel::mcpSnapshotPath(supportDir))) {
        throw std::runtime_error("cannot write the snapshot");
    }
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double seconds(const timeval& span) {
    return static_cast<double>(span.tv_sec) + static_cast<double>(span.tv_usec) * 1e-6;
}

// The largest resident set of the running process `pid` so far, in KiB. Read from the process itself: the wait
// status's figure also counts the memory of the spawning parent, which the child shares until it executes.
double peakResidentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmHWM:")) return std::stod(line.substr(6));
    }
    return 0;
}

// One start of a program, answered once.
struct StartToReply {
    double elapsedS = 0;      // from starting the program until its first reply line has arrived
    double cpuPctOfCore = 0;  // its CPU time (user and system) over its whole life, in % of one core
    double peakRssKiB = 0;    // its largest resident set up to the reply
};

StartToReply startToReply(const std::string& binary, const std::filesystem::path& supportDir,
                          const std::string& request, std::string& reply) {
    auto start = Clock::now();
    ostrel::test::LiveServer process(binary, supportDir);
    process.send(request);
    reply = process.receive(1);
    StartToReply run;
    run.elapsedS = std::chrono::duration<double>(Clock::now() - start).count();
    run.peakRssKiB = peakResidentKiB(process.pid());
    const rusage usage = process.finish();
    const double lifeS = std::chrono::duration<double>(Clock::now() - start).count();
    run.cpuPctOfCore = 100 * (seconds(usage.ru_utime) + seconds(usage.ru_stime)) / lifeS;
    return run;
}

// Each iteration starts the server and then the trivial program, so both meet the same machine.
void BM_StartToInitializeReply(benchmark::State& state) {
    ostrel::test::TempDir dir;
    writeFreshSnapshot(dir.path());
    const std::string initialize =
        R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2024-11-05"}})"
        "\n";
    std::vector<double> serverMs, trivialMs, serverCpuPct, trivialCpuPct, serverRssKiB, trivialRssKiB;
    std::string reply;
    for (auto _ : state) {
        const StartToReply server = startToReply(OSTREL_MCP_BINARY, dir.path(), initialize, reply);
        state.SetIterationTime(server.elapsedS);
        if (reply.find("\"serverInfo\"") == std::string::npos) state.SkipWithError("no initialize reply");
        const StartToReply trivial = startToReply(OSTREL_TRIVIAL_CXX_BINARY, dir.path(), initialize, reply);
        serverMs.push_back(server.elapsedS * 1e3);
        trivialMs.push_back(trivial.elapsedS * 1e3);
        serverCpuPct.push_back(server.cpuPctOfCore);
        trivialCpuPct.push_back(trivial.cpuPctOfCore);
        serverRssKiB.push_back(server.peakRssKiB);
        trivialRssKiB.push_back(trivial.peakRssKiB);
    }
    state.counters["median_ms"] = median(serverMs);
    state.counters["trivial_cxx_median_ms"] = median(trivialMs);
    if (median(trivialMs) > 0) state.counters["ratio_to_trivial"] = median(serverMs) / median(trivialMs);
    state.counters["cpu_pct_of_core"] = median(serverCpuPct);
    state.counters["trivial_cxx_cpu_pct_of_core"] = median(trivialCpuPct);
    state.counters["peak_rss_kib"] = median(serverRssKiB);
    state.counters["trivial_cxx_peak_rss_kib"] = median(trivialRssKiB);
}
BENCHMARK(BM_StartToInitializeReply)->UseManualTime()->Unit(benchmark::kMillisecond);

// The floor of the figure above on this machine: the same round trip through /bin/cat.
void BM_StartToEchoBaseline(benchmark::State& state) {
    ostrel::test::TempDir dir;
    for (auto _ : state) {
        auto start = Clock::now();
        ostrel::test::LiveServer cat("/bin/cat", dir.path());
        cat.send("{}\n");
        cat.receive(1);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}
BENCHMARK(BM_StartToEchoBaseline)->UseManualTime()->Unit(benchmark::kMillisecond);

// Sends `batch` reads of `uri` at a time to one server process; `prepare` runs untimed before each batch.
template <typename Prepare>
void readsInOneProcess(benchmark::State& state, const std::filesystem::path& supportDir, const std::string& uri,
                       const std::string& expected, Prepare prepare) {
    ostrel::test::LiveServer server(OSTREL_MCP_BINARY, supportDir);
    const int batch = static_cast<int>(state.range(0));
    std::string requests;
    for (int i = 0; i < batch; ++i) {
        requests += R"({"jsonrpc":"2.0","id":)" + std::to_string(i) +
                    R"(,"method":"resources/read","params":{"uri":")" + uri +
                    R"("}})"
                    "\n";
    }
    for (auto _ : state) {
        state.PauseTiming();
        prepare();
        state.ResumeTiming();
        server.send(requests);
        std::string first = server.receive(batch);
        if (first.find(expected) == std::string::npos) state.SkipWithError(("body missing: " + first).c_str());
    }
    state.SetItemsProcessed(state.iterations() * batch);
}

void BM_ReadConfigInOneProcess(benchmark::State& state) {
    ostrel::test::TempDir dir;
    writeFreshSnapshot(dir.path());
    auto written = Clock::now();
    readsInOneProcess(state, dir.path(), "posture://config", "tunables", [&] {
        // Keep the snapshot fresh, so every read builds the full body.
        if (Clock::now() - written > std::chrono::seconds(5)) {
            writeFreshSnapshot(dir.path());
            written = Clock::now();
        }
    });
}
// The batch fits in the pipe, so the requests are written whole before the replies are read.
BENCHMARK(BM_ReadConfigInOneProcess)->Arg(256)->UseRealTime()->Unit(benchmark::kMillisecond);

// A full day: 288 five-minute buckets in today's day file, as the application leaves it at midnight.
void BM_ReadBucketsTodayInOneProcess(benchmark::State& state) {
    ostrel::test::TempDir dir;
    writeFreshSnapshot(dir.path());
    const auto& calendar = ostrel::SystemCalendar::shared();
    const ostrel::DayKey today = ostrel::DayKey::of(ostrel::SystemClock::shared().now(), calendar);
    ostrel::DayLedger ledger = ostrel::DayLedger::fresh("bench-device", today, ostrel::FatigueState::zero(today));
    for (int i = 0; i < 288; ++i) {
        double kg = 8 + 0.05 * i;
        ledger.buckets.push_back({5 * i, kg, kg + 3.5, ostrel::BucketState::good, 2100});
    }
    std::filesystem::create_directories(dir.path() / "days");
    auto text = ledger.encode();
    if (!text ||
        !ostrel::FileSystem::real().writeAtomically(dir.path() / "days" / (today.text() + ".json"), text.value()))
        throw std::runtime_error("cannot write the day file");
    readsInOneProcess(state, dir.path(), "posture://buckets/today", "start_minute_of_day", [] {});
}
BENCHMARK(BM_ReadBucketsTodayInOneProcess)->Arg(256)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
