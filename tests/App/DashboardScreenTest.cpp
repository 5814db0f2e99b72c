/*
 * Writes screenshots of the dashboard window for three states: the full fixture, an empty first
 * day, and a year of stored days read through DashboardGathering. Each page is grabbed at its top
 * and again scrolled to its end, and the two images are written side by side under a name.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include "Dashboard/DashboardFixtures.hpp"
#include "Dashboard/DashboardGathering.hpp"
#include "Dashboard/DashboardView.hpp"
#include "Dashboard/DashboardWindowController.hpp"
#include "Grab.hpp"
#include "Store/CalibrationStore.hpp"
#include "Store/DayStore.hpp"
#include "TempDir.hpp"

namespace ostrel {
namespace {

// The page as the window shows it, then scrolled to its end, side by side.
void writeWholePage(DashboardView& view, const std::string& name) {
    QScrollBar* bar = view.scrollArea()->verticalScrollBar();
    const QImage top = test::grabWidget(view);
    bar->setValue(bar->maximum());
    const QImage bottom = test::grabWidget(view);
    // The canvas is two page widths plus a 10 px gray gutter. The bottom grab is drawn one page
    // width and the gutter to the right of the top grab.
    QImage both(top.width() * 2 + 10, top.height(), QImage::Format_ARGB32);
    both.fill(Qt::gray);
    QPainter painter(&both);
    painter.drawImage(0, 0, top);
    painter.drawImage(top.width() + 10, 0, bottom);
    // The painter is ended so that all drawing is done before the image is written.
    painter.end();
    test::writeScreen(both, name);
}

TEST(DashboardScreenTest, DashboardFixture) {
    DashboardWindowController controller;
    controller.show(DashboardFixtures::dashboard(SystemCalendar::shared()), DashboardFixtures::yesterday(),
                    DashboardFixtures::fixtureStreak, true, instantFromUnixSeconds(DashboardFixtures::fixtureNowUnixS));
    auto* view = controller.window()->findChild<DashboardView*>();
    ASSERT_TRUE(view);
    writeWholePage(*view, "dashboard");
}

TEST(DashboardScreenTest, EmptyDashboardFixture) {
    DashboardWindowController controller;
    // An empty update with no previous day and a zero streak. The time comes from the real clock,
    // so the date line differs between runs.
    controller.show(DashboardFixtures::empty(), std::nullopt, StreakInfo{}, true, SystemClock::shared().now());
    auto* view = controller.window()->findChild<DashboardView*>();
    ASSERT_TRUE(view);
    writeWholePage(*view, "dashboard-empty");
}

// 364 full days before today are saved and gathered through the worker and the event loop. The
// controller's window only exists once the done callback has called show.
TEST(DashboardScreenTest, YearOfStoredDaysWithAFullToday) {
    test::TempDir dir;
    CalibrationStore calibration(dir.path() / "calibration.json");
    DayStore store(dir.path() / "days", calibration);
    std::filesystem::create_directories(dir.path() / "days");
    const CivilDate today{2026, 7, 14};
    // Saves days oldest first, from 364 days back up to yesterday.
    for (int back = 364; back >= 1; --back) {
        ASSERT_TRUE(store.save(DashboardFixtures::fullDay(DayKey::from(addDays(today, -back)))).ok());
    }
    EngineUpdate latest = DashboardFixtures::dashboard(SystemCalendar::shared());
    // Today's ledger becomes a full day too, and its fatigue is copied into the update. The peak
    // is then taken back from the plain fixture.
    latest.todayLedger = DashboardFixtures::fullDay(DayKey::from(today));
    latest.fatigue = latest.todayLedger.fatigue;
    latest.fatigue.peak = DashboardFixtures::dashboard(SystemCalendar::shared()).fatigue.peak;

    FakeClock clock(instantFromUnixSeconds(DashboardFixtures::fixtureNowUnixS));
    ManualExecutor worker(clock);
    DashboardGathering gathering(&store, worker, clock);
    DashboardWindowController controller;
    gathering.gather(
        [&] { return std::optional<EngineUpdate>(latest); },
        [&](DashboardInputs in) { controller.show(in.update, in.yesterday, in.streakInfo, true, in.now); });
    // Runs the queued read first, then delivers the posted answer, which shows the window.
    worker.runUntilIdle();
    QCoreApplication::processEvents();
    ASSERT_TRUE(controller.window());
    auto* view = controller.window()->findChild<DashboardView*>();
    ASSERT_TRUE(view);
    writeWholePage(*view, "dashboard-year");
}

}  // namespace
}  // namespace ostrel
