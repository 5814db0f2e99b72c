/*
 * Tests DashboardGathering, which reads stored days on a worker executor and hands a
 * DashboardInputs back to the GUI thread through a done callback. GatheringRig wires a temporary
 * day store, a fake clock and a manual executor. Because of that wiring, an answer appears only
 * after the queued worker job runs and then the Qt event queue is processed. The cases check which
 * stored day becomes the previous day and how the streak counts over stored days. They also check
 * that an undecodable day file is moved to a .corrupt name, that nothing is queued without an
 * update, and that an answer for a destroyed gathering is dropped.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <filesystem>
#include <fstream>

#include "Dashboard/DashboardFixtures.hpp"
#include "Dashboard/DashboardGathering.hpp"
#include "Store/CalibrationStore.hpp"
#include "Store/DayStore.hpp"
#include "TempDir.hpp"

namespace ostrel {
namespace {

// A day of two monitored hours; `qualifies` makes 70 % of it healthy, else 30 %.
DayLedger storedDay(DayKey date, bool qualifies) {
    // The 70 % and 30 % are shares of 7200 monitored seconds, so 5040 and 2160 healthy seconds.
    // The single bucket's load is offset by the day of the month, so each stored day carries a
    // different figure.
    DayLedger ledger = DayLedger::fresh("test", date, FatigueState::zero(date));
    ledger.monitoredSeconds = 7200;
    ledger.healthySeconds = qualifies ? 5040 : 2160;
    ledger.buckets = {{600, 10.0 + date.day, 12.0, BucketState::good, 100}};
    return ledger;
}

// Members are initialised in declaration order, so each is declared after what it is built from:
// the stores need the temp dir, and the executor needs the clock.
struct GatheringRig {
    test::TempDir dir;
    CalibrationStore calibration{dir.path() / "calibration.json"};
    DayStore store{dir.path() / "days", calibration};
    FakeClock clock{instantFromUnixSeconds(1'784'000'000)};
    ManualExecutor worker{clock};

    // Creates the days directory before any save, and before the raw file one test writes into it
    // with std::ofstream.
    GatheringRig() { std::filesystem::create_directories(dir.path() / "days"); }

    // Runs one gather against `from`, where null means no store, and returns what the done
    // callback received, or nullopt. It EXPECTs that gather accepted the request and that nothing
    // was delivered before the worker ran.
    std::optional<DashboardInputs> gather(DayStore* from, const EngineUpdate& latest) {
        DashboardGathering gathering(from, worker, clock);
        std::optional<DashboardInputs> result;
        EXPECT_TRUE(gathering.gather([&] { return std::optional<EngineUpdate>(latest); },
                                     [&](DashboardInputs inputs) { result = std::move(inputs); }));
        // Nothing arrives before the worker has read the days and the GUI thread has taken the answer.
        QCoreApplication::processEvents();
        EXPECT_FALSE(result);
        worker.runUntilIdle();
        QCoreApplication::processEvents();
        return result;
    }
};

// The stored days include a gap, a day under the healthy threshold, a day dated after today and an
// unreadable file. The day before today is missing, so the newest earlier day is two days back,
// and the future day is not taken as the previous day.
TEST(DashboardGatheringTest, PreviousDayIsTheNewestStoredDayBeforeTodayAndTheStreakRunsOverTheList) {
    GatheringRig rig;
    const DayKey today = DashboardFixtures::fixtureDay;  // 2026-07-14
    for (const auto& [day, qualifies] : std::vector<std::pair<DayKey, bool>>{
             {{2026, 7, 14}, true},  // today
             // 07-13 is missing: a gap
             {{2026, 7, 12}, true},
             {{2026, 7, 11}, true},
             {{2026, 7, 9}, false},
             {{2026, 8, 1}, true},  // dated after today, left by a clock once set ahead
         }) {
        ASSERT_TRUE(rig.store.save(storedDay(day, qualifies)).ok());
    }
    // A file named like a day but holding broken JSON. Gathering must still answer, and must move
    // this file aside rather than leave it in place.
    const auto undecodable = rig.dir.path() / "days" / "2026-07-10.json";
    std::ofstream(undecodable) << "{ not a day";

    EngineUpdate latest = DashboardFixtures::dashboard(FixedOffsetCalendar(0));
    // The update's today must be the fixture day; otherwise the gap and the streak counted below
    // would shift.
    ASSERT_EQ(latest.todayLedger.date, today);
    const auto inputs = rig.gather(&rig.store, latest);
    ASSERT_TRUE(inputs);
    ASSERT_TRUE(inputs->yesterday);
    EXPECT_EQ(inputs->yesterday->date, (DayKey{2026, 7, 12}));
    // Today alone after the gap; the best run is 07-11 and 07-12.
    EXPECT_EQ(inputs->streakInfo, (StreakInfo{1, 2}));
    // The update passes through unchanged, and `now` is the reading of the rig's clock.
    EXPECT_EQ(inputs->update, latest);
    EXPECT_EQ(inputs->now, rig.clock.now());
    EXPECT_FALSE(std::filesystem::exists(undecodable));
    EXPECT_TRUE(std::filesystem::exists(undecodable.string() + ".corrupt"));
}

// With only a qualifying today stored, the streak is 1 with best 1 and there is no previous day.
// With no store at all, both counts are 0 and there is still no previous day.
TEST(DashboardGatheringTest, OnlyTodayOrNoStoreGivesNoPreviousDay) {
    GatheringRig rig;
    ASSERT_TRUE(rig.store.save(storedDay(DashboardFixtures::fixtureDay, true)).ok());
    const EngineUpdate latest = DashboardFixtures::empty();
    const auto onlyToday = rig.gather(&rig.store, latest);
    ASSERT_TRUE(onlyToday);
    EXPECT_FALSE(onlyToday->yesterday);
    EXPECT_EQ(onlyToday->streakInfo, (StreakInfo{1, 1}));

    const auto noStore = rig.gather(nullptr, latest);
    ASSERT_TRUE(noStore);
    EXPECT_FALSE(noStore->yesterday);
    EXPECT_EQ(noStore->streakInfo, (StreakInfo{0, 0}));
}

// Both overloads refuse when there is nothing to read: a null coordinator, or an update source
// that yields nullopt. Gather returns false, queues no worker job, and never calls the callback.
TEST(DashboardGatheringTest, NoCoordinatorDoesNothing) {
    GatheringRig rig;
    DashboardGathering gathering(&rig.store, rig.worker, rig.clock);
    bool called = false;
    EXPECT_FALSE(
        gathering.gather(static_cast<const PostureCoordinator*>(nullptr), [&](DashboardInputs) { called = true; }));
    EXPECT_FALSE(
        gathering.gather([] { return std::optional<EngineUpdate>(); }, [&](DashboardInputs) { called = true; }));
    EXPECT_EQ(rig.worker.pendingJobs(), 0u);
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
}

// The gathering is destroyed while its read is still queued. Running the job and the event loop
// afterwards must not call the done callback.
TEST(DashboardGatheringTest, AnswerIsDroppedWhenTheGatheringIsGone) {
    GatheringRig rig;
    bool called = false;
    {
        DashboardGathering gathering(&rig.store, rig.worker, rig.clock);
        gathering.gather([] { return std::optional<EngineUpdate>(DashboardFixtures::empty()); },
                         [&](DashboardInputs) { called = true; });
    }
    rig.worker.runUntilIdle();
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
}

}  // namespace
}  // namespace ostrel
