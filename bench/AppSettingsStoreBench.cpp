// One store of a setting on the window's thread: the whole save (the folder's lock, the look at whether the file
// changed, the INI text, a fresh temporary written and synced, the rename, the folder synced), and the same store
// while another process's save holds the settings folder's lock, which the store must not wait for: it returns with the
// change held, to land from the event loop once the lock is free.
#include <benchmark/benchmark.h>

#include <QProcess>
#include <QString>

#include <chrono>

#include "../tests/Support/TempDir.hpp"
#include "AppBenchMain.hpp"
#include "Settings/SettingsFolderLock.hpp"
#include "Settings/SettingsStore.hpp"

namespace {

using namespace ostrel;

void storeEach(benchmark::State& state, SettingsFile& settings) {
    int n = 0;
    for (auto _ : state) settings.store(SettingsKey::cooldownMinutes, ++n % 60);
}

void BM_Store(benchmark::State& state) {
    test::TempDir dir;
    test::writeAll(dir / "OstrelPosture.ini", "[General]\nostrel.unit=kg\n");
    const auto settings = openSettingsFile(dir / "OstrelPosture.ini");
    storeEach(state, *settings);
}
BENCHMARK(BM_Store)->Unit(benchmark::kMicrosecond);

void BM_StoreWhileAnotherProcessHoldsTheLock(benchmark::State& state) {
    test::TempDir dir;
    test::writeAll(dir / "OstrelPosture.ini", "[General]\nostrel.unit=kg\n");
    const auto settings = openSettingsFile(dir / "OstrelPosture.ini");
    QProcess holder;
    holder.start("/usr/bin/flock", {QString::fromStdString(dir.path().string()), "/bin/cat"});
    while (SettingsFolderLock::take(dir.path(), std::chrono::milliseconds(0))) {
        if (!holder.waitForStarted(5000) || holder.state() == QProcess::NotRunning) {
            state.SkipWithError("no process holds the lock");
            return;
        }
    }
    storeEach(state, *settings);
    // The lock free again, the changes land before the folder goes.
    holder.closeWriteChannel();
    holder.waitForFinished(5000);
    settings->store(SettingsKey::cooldownMinutes, 0);
}
BENCHMARK(BM_StoreWhileAnotherProcessHoldsTheLock)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return ostrel::runAppBenchmarks(argc, argv);
}
