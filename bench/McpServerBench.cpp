// The MCP server as a client meets it: how long from starting the process to the reply to
// "initialize" (target: median under 10 ms), and how many "resources/read" of posture://config one
// server process answers per second (target: over 10,000).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "../tests/MCPShared/SnapshotExamples.hpp"
#include "../tests/Support/TempDir.hpp"
#include "Foundation/Clock.hpp"
#include "MCPShared/SnapshotFile.hpp"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// One running program (the server unless told otherwise) with pipes to its standard input and output.
class ServerProcess {
public:
    explicit ServerProcess(const std::filesystem::path& supportDir, std::string binary = OSTREL_MCP_BINARY) {
        std::signal(SIGPIPE, SIG_IGN);
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        std::string support = "OSTREL_SUPPORT_DIR=" + supportDir.string();
        std::vector<char*> argv{binary.data(), nullptr};
        std::vector<char*> envp{support.data(), nullptr};
        int rc = posix_spawn(&pid_, binary.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        input_ = in[1];
        output_ = out[0];
        if (rc != 0) throw std::runtime_error("cannot start " + binary);
    }
    ~ServerProcess() {
        if (input_ >= 0) ::close(input_);
        ::close(output_);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    void send(std::string_view text) {
        while (!text.empty()) {
            ssize_t n = ::write(input_, text.data(), text.size());
            if (n <= 0) throw std::runtime_error("server input closed");
            text.remove_prefix(static_cast<std::size_t>(n));
        }
    }

    // Reads until `count` more reply lines have arrived; returns the first of them.
    std::string receive(int count) {
        std::string first;
        bool firstDone = false;
        while (count > 0) {
            if (begin_ == end_) {
                ssize_t n = ::read(output_, buffer_, sizeof buffer_);
                if (n <= 0) throw std::runtime_error("server output closed");
                begin_ = 0;
                end_ = static_cast<std::size_t>(n);
            }
            const char* start = buffer_ + begin_;
            const char* newline = static_cast<const char*>(std::memchr(start, '\n', end_ - begin_));
            std::size_t take = newline ? static_cast<std::size_t>(newline - start) + 1 : end_ - begin_;
            if (!firstDone) first.append(start, take);
            begin_ += take;
            if (newline) {
                firstDone = true;
                --count;
            }
        }
        return first;
    }

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    char buffer_[1 << 16];
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
};

void writeFreshSnapshot(const std::filesystem::path& supportDir) {
    ostrel::MCPSnapshot snapshot = ostrel::test::monitoringExample();
    snapshot.updatedAt = ostrel::SystemClock::shared().now();
    if (!ostrel::writeMCPSnapshot(snapshot, ostrel::mcpSnapshotPath(supportDir))) {
        throw std::runtime_error("cannot write the snapshot");
    }
}

void BM_StartToInitializeReply(benchmark::State& state) {
    ostrel::test::TempDir dir;
    writeFreshSnapshot(dir.path());
    const std::string initialize =
        R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2024-11-05"}})"
        "\n";
    std::vector<double> samplesMs;
    for (auto _ : state) {
        auto start = Clock::now();
        ServerProcess server(dir.path());
        server.send(initialize);
        std::string reply = server.receive(1);
        auto elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(elapsed);
        samplesMs.push_back(elapsed * 1e3);
        if (reply.find("\"serverInfo\"") == std::string::npos) state.SkipWithError("no initialize reply");
    }
    std::sort(samplesMs.begin(), samplesMs.end());
    if (!samplesMs.empty()) state.counters["median_ms"] = samplesMs[samplesMs.size() / 2];
}
BENCHMARK(BM_StartToInitializeReply)->UseManualTime()->Unit(benchmark::kMillisecond);

// The floor of the figure above on this machine: the same round trip through /bin/cat.
void BM_StartToEchoBaseline(benchmark::State& state) {
    ostrel::test::TempDir dir;
    for (auto _ : state) {
        auto start = Clock::now();
        ServerProcess cat(dir.path(), "/bin/cat");
        cat.send("{}\n");
        cat.receive(1);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}
BENCHMARK(BM_StartToEchoBaseline)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ReadConfigInOneProcess(benchmark::State& state) {
    ostrel::test::TempDir dir;
    writeFreshSnapshot(dir.path());
    auto written = Clock::now();
    ServerProcess server(dir.path());
    const int batch = static_cast<int>(state.range(0));
    std::string requests;
    for (int i = 0; i < batch; ++i) {
        requests += R"({"jsonrpc":"2.0","id":)" + std::to_string(i) +
                    R"(,"method":"resources/read","params":{"uri":"posture://config"}})"
                    "\n";
    }
    for (auto _ : state) {
        if (Clock::now() - written > std::chrono::seconds(5)) {
            // Keep the snapshot fresh, so every read builds the full body.
            state.PauseTiming();
            writeFreshSnapshot(dir.path());
            written = Clock::now();
            state.ResumeTiming();
        }
        server.send(requests);
        std::string first = server.receive(batch);
        if (first.find("tunables") == std::string::npos) state.SkipWithError(("config body missing: " + first).c_str());
    }
    state.SetItemsProcessed(state.iterations() * batch);
}
// The batch fits in the pipe, so the requests are written whole before the replies are read.
BENCHMARK(BM_ReadConfigInOneProcess)->Arg(256)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
