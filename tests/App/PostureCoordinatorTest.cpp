/*
 * Tests that a PostureCoordinator built on a real harness pipeline hands the pipeline's updates
 * and tuning answers to the GUI thread, and that nothing reaches its observers until the GUI
 * thread's posted events are sent. CoordinatorRig builds the harness first, then the coordinator,
 * and records a copy of `latest()` at every latestChanged. `settle` runs the engine executor to
 * idle before draining the GUI queue, so whatever the engine produced is delivered in the same
 * call. The tests cover the state at construction, repeated equal updates, updates merged into one
 * per drain, an update already waiting at construction, pause ordering, forwarded tuning answers
 * and answers that arrive after the coordinator is gone.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <optional>
#include <vector>

#include "../Engine/PipelineHarness.hpp"
#include "App/PostureCoordinator.hpp"

namespace ostrel::test {
namespace {

// Runs what the GUI thread has been handed (queued calls), as its event loop would.
void runGuiThread() {
    // With no arguments this delivers every event posted for objects on the calling thread,
    // including queued signal and slot calls.
    QCoreApplication::sendPostedEvents();
}

// A real pipeline from the engine's harness with a coordinator reading its updates.
struct CoordinatorRig {
    CoordinatorRig() {
        harness.build();
        // Emplaced only after `build()` because the coordinator takes the built pipeline; the
        // optional lets a test destroy the coordinator while the harness lives on.
        coordinator.emplace(*harness.pipeline, harness.today(), "device-1");
        // The lambda captures `this`, so a rig must stay where it was built.
        QObject::connect(&*coordinator, &PostureCoordinator::latestChanged,
                         [this] { seen.push_back(coordinator->latest()); });
    }
    // Starts the pipeline and lets both sides settle.
    void start() {
        harness.pipeline->start();
        settle();
    }
    void settle() {
        // The executor must run first: its work is what queues results for the GUI thread, and in
        // the other order they would wait for the next settle.
        harness.executor.runUntilIdle();
        runGuiThread();
    }

    // Declared before `coordinator`, so the coordinator, which holds the pipeline, is destroyed
    // first.
    PipelineHarness harness;
    std::optional<PostureCoordinator> coordinator;
    std::vector<EngineUpdate> seen;  // `latest` at each latestChanged
};

TEST(PostureCoordinatorTest, LatestStartsUncalibratedWithAFreshDay) {
    CoordinatorRig c;
    const EngineUpdate& latest = c.coordinator->latest();
    const DayKey today = c.harness.today();
    EXPECT_TRUE(latest.runState.is<RunState::Uncalibrated>());
    EXPECT_FALSE(latest.frame.has_value());
    EXPECT_FALSE(latest.heldFrame.has_value());
    EXPECT_EQ(latest.fatigue.fatigue, 0);
    EXPECT_EQ(latest.fatigue.day, today);
    EXPECT_EQ(latest.todayLedger.schemaVersion, 1);
    EXPECT_EQ(latest.todayLedger.deviceID, "device-1");
    EXPECT_EQ(latest.todayLedger.rev, 0);
    EXPECT_EQ(latest.todayLedger.date, today);
    EXPECT_TRUE(latest.todayLedger.buckets.empty());
    EXPECT_EQ(latest.nudgeLedger.day, today);
    EXPECT_EQ(latest.nudgeLedger.gateState, ReminderGateState::idle);
    EXPECT_FALSE(latest.nudge.has_value());
    EXPECT_FALSE(latest.unloadedKg.has_value());
    EXPECT_TRUE(c.seen.empty());
    EXPECT_FALSE(c.coordinator->hasPublished());
}

TEST(PostureCoordinatorTest, EveryUpdateTakenSignalsEvenWhenEqual) {
    CoordinatorRig c;
    c.start();
    // Starting alone produces no update here, so `seen` stays empty.
    EXPECT_FALSE(c.coordinator->hasPublished()) << "an uncalibrated start publishes nothing";
    // An event that changes nothing publishes the same state again.
    for (int i = 0; i < 2; ++i) {
        c.coordinator->handle(RunEvent{RunEvent::ScreenUnlocked{}});
        c.settle();
    }
    // Two events that change nothing still give two signals: equal updates are not filtered out.
    ASSERT_EQ(c.seen.size(), 2u);
    EXPECT_EQ(c.seen[0], c.seen[1]);
    EXPECT_EQ(c.coordinator->latest(), c.seen[1]);
    EXPECT_TRUE(c.coordinator->hasPublished());
}

TEST(PostureCoordinatorTest, UpdatesPublishedBeforeOneDrainAreTakenOnceAsTheNewest) {
    CoordinatorRig c;
    c.start();
    c.seen.clear();
    // Pause and then resume queue two updates, and both are produced before any GUI drain.
    c.coordinator->pause(PauseEnd{PauseEnd::UntilTomorrow{}});
    c.coordinator->resume();
    c.harness.executor.runUntilIdle();
    EXPECT_TRUE(c.seen.empty());  // nothing changes off the GUI thread's turn
    runGuiThread();
    // Both arrive as one signal carrying the newest, so the state is the resumed one, not Paused.
    ASSERT_EQ(c.seen.size(), 1u);
    EXPECT_FALSE(c.seen[0].runState.is<RunState::Paused>());
    // A second drain finds nothing left to deliver.
    runGuiThread();
    EXPECT_EQ(c.seen.size(), 1u);
}

TEST(PostureCoordinatorTest, AnUpdateWaitingBeforeTheCoordinatorIsTaken) {
    PipelineHarness h;
    h.recordEveryUpdate = false;
    h.started();
    h.pipeline->submit(RunEvent{RunEvent::ScreenUnlocked{}});
    h.executor.runUntilIdle();
    // The update sits unread before any coordinator exists to take it.
    ASSERT_TRUE(h.pipeline->updates().hasUnread());
    PostureCoordinator coordinator(*h.pipeline, h.today(), "device-1");
    int changes = 0;
    QObject::connect(&coordinator, &PostureCoordinator::latestChanged, [&] { ++changes; });
    // The waiting update is taken on the first GUI drain after construction, and the pipeline then
    // has nothing unread.
    runGuiThread();
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(h.pipeline->updates().hasUnread());
}

TEST(PostureCoordinatorTest, PauseReturnsBeforeTheRunStateChanges) {
    const PauseEnd ends[] = {PauseEnd{PauseEnd::UntilTomorrow{}}, PauseEnd{PauseEnd::At{}}};
    for (PauseEnd end : ends) {
        CoordinatorRig c;
        c.start();
        // An At end needs its time set from this rig's clock, so it is filled in after the rig is
        // made: 15 minutes after now.
        if (auto* at = std::get_if<PauseEnd::At>(&end.value)) at->at = c.harness.clock.now() + std::chrono::minutes(15);
        const EngineUpdate before = c.coordinator->latest();
        c.coordinator->pause(end);
        // `pause` only queues work, so `latest` is unchanged and the executor has jobs pending.
        EXPECT_EQ(c.coordinator->latest(), before);
        EXPECT_GT(c.harness.executor.pendingJobs(), 0u);
        c.settle();
        EXPECT_EQ(c.coordinator->latest().runState, (RunState{RunState::Paused{end}}));
    }
}

TEST(PostureCoordinatorTest, ARefusedPatchComesBackUnchangedOnTheGuiThread) {
    CoordinatorRig c;
    c.start();
    const TuningPatch patch{.key = TuningKey::emaHalfLifeS, .value = 10, .requestID = Uuid::random()};
    std::optional<Result<Tuning, TuningError>> direct;
    // The direct call gives the reference answer to compare with the forwarded one.
    c.harness.pipeline->apply(patch, [&](Result<Tuning, TuningError> r) { direct = std::move(r); });
    std::optional<Result<Tuning, TuningError>> forwarded;
    c.coordinator->applyTuning(patch, [&](Result<Tuning, TuningError> r) { forwarded = std::move(r); });
    c.harness.executor.runUntilIdle();
    ASSERT_TRUE(direct.has_value());
    // The patch is refused, so this test follows the error path.
    ASSERT_FALSE(direct->ok());
    EXPECT_FALSE(forwarded.has_value());  // answered on the engine executor, not yet handed over
    runGuiThread();
    ASSERT_TRUE(forwarded.has_value());
    // The forwarded result equals the direct one, error included.
    EXPECT_EQ(*forwarded, *direct);
}

TEST(PostureCoordinatorTest, AnAnswerForADestroyedCoordinatorIsDropped) {
    CoordinatorRig c;
    c.start();
    bool called = false;
    c.coordinator->currentTuning([&](Tuning) { called = true; });
    // Destroyed while its request is still queued; settle then runs the request and the GUI queue,
    // and the callback must not fire.
    c.coordinator.reset();
    c.settle();
    EXPECT_FALSE(called);
}

}  // namespace
}  // namespace ostrel::test
