// Opening the dashboard over a year of stored days: the gathering (the worker reads up to 30 of 365 day files of
// 288 buckets and hands them back to the GUI thread), the page build (a laid-out page from the gathered inputs),
// and the whole, from the request to a laid-out page in its window.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QLayout>
#include <filesystem>
#include <memory>

#include "AppBenchMain.hpp"
#include "Dashboard/DashboardFixtures.hpp"
#include "Dashboard/DashboardGathering.hpp"
#include "Dashboard/DashboardView.hpp"
#include "Dashboard/DashboardWindowController.hpp"
#include "DesignSystem/Resources.hpp"
#include "Store/CalibrationStore.hpp"
#include "Store/DayStore.hpp"

namespace ostrel {
namespace {

constexpr CivilDate today{2026, 7, 14};

// 365 day files in a temporary folder, today's among them, removed at exit.
struct YearOfDays {
    std::filesystem::path root;
    std::unique_ptr<CalibrationStore> calibration;
    std::unique_ptr<DayStore> store;
    EngineUpdate latest;

    YearOfDays() {
        std::string pattern = (std::filesystem::temp_directory_path() / "ostrel-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        root = pattern;
        std::filesystem::create_directories(root / "days");
        calibration = std::make_unique<CalibrationStore>(root / "calibration.json");
        store = std::make_unique<DayStore>(root / "days", *calibration);
        for (int back = 364; back >= 0; --back) {
            if (!store->save(DashboardFixtures::fullDay(DayKey::from(addDays(today, -back)))).ok()) std::abort();
        }
        latest = DashboardFixtures::dashboard(SystemCalendar::shared());
        latest.todayLedger = DashboardFixtures::fullDay(DayKey::from(today));
    }
    ~YearOfDays() {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    static YearOfDays& shared() {
        static YearOfDays days;
        return days;
    }
};

// Requests the inputs on a real worker thread and runs the GUI loop until they arrive.
DashboardInputs gatherOnce(DashboardGathering& gathering, const EngineUpdate& latest) {
    std::optional<DashboardInputs> result;
    gathering.gather([&] { return std::optional<EngineUpdate>(latest); },
                     [&](DashboardInputs inputs) { result = std::move(inputs); });
    while (!result) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return std::move(*result);
}

void layOut(QWidget& window) {
    if (auto* view = window.findChild<DashboardView*>()) view->page()->layout()->activate();
    QCoreApplication::processEvents();
}

void BM_DashboardGathering(benchmark::State& state) {
    YearOfDays& days = YearOfDays::shared();
    SerialExecutor worker;
    DashboardGathering gathering(days.store.get(), worker);
    for (auto _ : state) benchmark::DoNotOptimize(gatherOnce(gathering, days.latest));
}
BENCHMARK(BM_DashboardGathering)->Unit(benchmark::kMillisecond);

void BM_DashboardPageBuild(benchmark::State& state) {
    YearOfDays& days = YearOfDays::shared();
    SerialExecutor worker;
    DashboardGathering gathering(days.store.get(), worker);
    const DashboardInputs inputs = gatherOnce(gathering, days.latest);
    DashboardWindowController controller;
    for (auto _ : state) {
        controller.show(inputs.update, inputs.yesterday, inputs.streakInfo, false, inputs.now);
        layOut(*controller.window());
    }
}
BENCHMARK(BM_DashboardPageBuild)->Unit(benchmark::kMillisecond);

void BM_DashboardOpen(benchmark::State& state) {
    YearOfDays& days = YearOfDays::shared();
    SerialExecutor worker;
    DashboardGathering gathering(days.store.get(), worker);
    DashboardWindowController controller;
    for (auto _ : state) {
        const DashboardInputs inputs = gatherOnce(gathering, days.latest);
        controller.show(inputs.update, inputs.yesterday, inputs.streakInfo, false, inputs.now);
        layOut(*controller.window());
    }
}
BENCHMARK(BM_DashboardOpen)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ostrel

int main(int argc, char** argv) {
    return ostrel::runAppBenchmarks(argc, argv);
}
