/*
 * Drives the monitoring pipeline through the harness's fake clock and manual executor, then checks
 * what it publishes. It covers the start with and without a stored profile, the order and count of
 * submitted run events, how camera start failures map to run states, the low-power burst cycle,
 * timed pauses, rest without frames and shutdown. Submitted events only take effect once the
 * executor runs, so almost every step is a submit followed by runUntilIdle or run. Results are
 * read from the updates collected in seen, the ticker's running state, the runtime's frame times
 * and the stored day files.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "PipelineHarness.hpp"

namespace ostrel::test {
namespace {

// Wraps an absolute end time in the nested PauseEnd and UserPaused variants, so a test can submit
// a pause ending at a given instant.
RunEvent pausedUntil(Instant at) { return RunEvent{RunEvent::UserPaused{PauseEnd{PauseEnd::At{at}}}}; }

TEST(MonitoringPipeline, StartWithProfilePublishesMonitoringAndStartsCamera) {
    PipelineHarness h;
    h.storeProfile();
    h.started();
    ASSERT_EQ(h.seen.size(), 1u);
    EXPECT_TRUE(h.last().runState.is<RunState::Monitoring>());
    EXPECT_EQ(h.last().baselineSource, BaselineSource::explicit_);
    EXPECT_FALSE(h.last().autoProgress.has_value());
    EXPECT_TRUE(h.ticker->isRunning());
}

TEST(MonitoringPipeline, StartWithoutUsableProfileCapturesFullyAndPublishesOnlyAtInference) {
    // Both a missing file and an unfinished JSON object must count as no usable profile, so the
    // loop runs the same checks for each.
    for (bool corrupt : {false, true}) {
        SCOPED_TRACE(corrupt ? "corrupt calibration.json" : "no calibration.json");
        PipelineHarness h;
        if (corrupt) writeAll(h.dir / "calibration.json", "{\"source\":\"explicit\",");
        h.started();
        EXPECT_TRUE(h.ticker->isRunning());
        EXPECT_TRUE(h.seen.empty());  // the first frame is not an inference frame
        // Three ticks at 7 frames per second pass the first frame, far enough for the pipeline to
        // reach an inference frame and publish.
        h.run(3.0 / 7);
        ASSERT_FALSE(h.seen.empty());
        EXPECT_TRUE(h.last().runState.is<RunState::Uncalibrated>());
        EXPECT_FALSE(h.last().baselineSource.has_value());
        EXPECT_EQ(h.last().autoProgress, (AutoBaselineProgress{0, 30, 0.0, 20.0}));
    }
}

// Events sent to a built but unstarted pipeline are held. The start publishes its own update
// first, then the pause, resume and lid close follow in submit order, and the lid close leaves the
// camera stopped.
TEST(MonitoringPipeline, EventsSubmittedBeforeStartAreAppliedInOrderAfterTheFirstReconciliation) {
    PipelineHarness h;
    h.storeProfile();
    h.build();
    h.pipeline->submit(pausedUntil(addSeconds(h.clock.now(), 600)));
    h.pipeline->submit(RunEvent{RunEvent::UserResumed{}});
    h.pipeline->submit(RunEvent{RunEvent::LidClosed{}});
    h.executor.runUntilIdle();
    EXPECT_TRUE(h.seen.empty());  // nothing runs before start
    h.pipeline->start();
    h.executor.runUntilIdle();
    // At least one update for the start plus one for each of the three queued events.
    ASSERT_GE(h.seen.size(), 4u);
    EXPECT_TRUE(h.seen[0].runState.is<RunState::Monitoring>());  // the start's own `calibrated`
    EXPECT_TRUE(h.seen[1].runState.is<RunState::Paused>());
    EXPECT_TRUE(h.seen[2].runState.is<RunState::Monitoring>());
    EXPECT_TRUE(h.seen[3].runState.is<RunState::Clamshell>());
    EXPECT_FALSE(h.ticker->isRunning());
}

// Eight threads submit 100 events each at the same time, so exactly 800 new publications show that
// no event was lost or applied twice.
TEST(MonitoringPipeline, EventsFromManyThreadsAreEachAppliedOnce) {
    PipelineHarness h;
    h.started();
    // Counting from here leaves out whatever the start itself published.
    const std::uint64_t before = h.pipeline->updates().publishedCount();
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 100; ++i) h.pipeline->submit(RunEvent{RunEvent::ScreenUnlocked{}});
        });
    for (auto& thread : threads) thread.join();
    h.executor.runUntilIdle();
    EXPECT_EQ(h.pipeline->updates().publishedCount() - before, 800u);
}

// A frame source whose start fails the way the test says.
class FailingCamera final : public CaptureDevice {
public:
    explicit FailingCamera(CameraError error) : error_(error) {}
    Result<Unit, CameraError> start(const std::optional<std::string>&) override {
        ++starts;
        return failure(error_);
    }
    void stop() override {}
    FrameQueue& frames() override { return frames_; }
    // Counts start calls so the test can check the pipeline tries the camera exactly once.
    int starts = 0;

private:
    CameraError error_;
    FrameQueue frames_ = FrameQueue::unbounded();
};

TEST(MonitoringPipeline, CameraStartFailuresBecomeRunEvents) {
    struct Case {
        CameraError error;
        RunState expected;
    } cases[] = {
        {CameraError::permissionDenied, RunState{RunState::Unavailable{UnavailableReason{UnavailableReason::PermissionDenied{}}}}},
        {CameraError::deviceNotFound, RunState{RunState::Unavailable{UnavailableReason{UnavailableReason::NoCamera{}}}}},
        {CameraError::occupied, RunState{RunState::Monitoring{}}},
        {CameraError::configurationFailed, RunState{RunState::Monitoring{}}},
    };
    // Permission and missing-device errors become Unavailable states. Occupied and configuration
    // failures leave the state at Monitoring, and only the configuration failure writes the
    // OSTREL_CAMERA line to stderr.
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.error));
        PipelineHarness h;
        h.storeProfile();
        auto camera = std::make_shared<FailingCamera>(c.error);
        h.camera = camera;
        // stderr is captured across the whole start so the check below can look for the log line.
        testing::internal::CaptureStderr();
        h.started();
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(camera->starts, 1);
        EXPECT_EQ(h.last().runState, c.expected);
        // Comparing two bools makes the log line required for configurationFailed and forbidden
        // for every other error.
        EXPECT_EQ(err.find("OSTREL_CAMERA: start configurationFailed\n") != std::string::npos,
                  c.error == CameraError::configurationFailed);
    }
}

TEST(MonitoringPipeline, LowPowerReanchorsTheBurstCycleAndPublishesTheNextBurst) {
    PipelineHarness h;
    h.storeProfile();
    h.started();
    h.pipeline->submit(RunEvent{RunEvent::LowPowerChanged{true}});
    h.executor.runUntilIdle();
    EXPECT_TRUE(h.last().runState.is<RunState::LowPower>());
    EXPECT_FALSE(h.last().nextBurstAt.has_value());  // published during the burst
    // After 10 s the burst is over, so the next update names the next burst. It is 35 s past this
    // moment, which puts it 45 s after the cycle began.
    h.run(10);
    const Instant anchor2 = h.clock.now();
    h.pipeline->submit(RunEvent{RunEvent::ScreenUnlocked{}});  // any event republishes
    h.executor.runUntilIdle();
    EXPECT_EQ(h.last().nextBurstAt, addSeconds(anchor2, 35));
    // Entering low power again while already in it restarts the cycle now, so the update is again
    // published inside a burst.
    h.pipeline->submit(RunEvent{RunEvent::LowPowerChanged{true}});
    h.executor.runUntilIdle();
    EXPECT_FALSE(h.last().nextBurstAt.has_value());  // a new cycle starts now
    h.pipeline->submit(RunEvent{RunEvent::LowPowerChanged{false}});
    h.executor.runUntilIdle();
    EXPECT_FALSE(h.last().nextBurstAt.has_value());
    EXPECT_TRUE(h.last().runState.is<RunState::Monitoring>());
}

TEST(MonitoringPipeline, LowPowerProcessesOnlyTheFirstThreeSecondsOfEvery45) {
    PipelineHarness h;
    h.storeProfile();
    h.started();
    h.pipeline->submit(RunEvent{RunEvent::LowPowerChanged{true}});
    h.executor.runUntilIdle();
    const Instant anchor = h.clock.now();
    // Drops frame times from before low power, so only the 135 s window of three 45 s cycles is
    // checked.
    h.runtime->pushedAt.clear();
    h.run(135);
    ASSERT_FALSE(h.runtime->pushedAt.empty());
    int bursts[3] = {0, 0, 0};
    for (Instant at : h.runtime->pushedAt) {
        double position = std::fmod(secondsBetween(anchor, at), 45);
        EXPECT_LT(position, 3.0);
        // The clamp keeps the index inside the array if a frame lands at 135 s or later.
        ++bursts[std::min(2, static_cast<int>(secondsBetween(anchor, at) / 45))];
    }
    for (int n : bursts) {  // about 3 s at 7 frames per second
        // 3 s at 7 frames per second is 21 frames, and the range allows one more or one less at
        // the burst edges.
        EXPECT_GE(n, 20);
        EXPECT_LE(n, 22);
    }
    EXPECT_TRUE(h.ticker->isRunning());      // the camera keeps running through the gaps
}

TEST(MonitoringPipeline, TimedPauseEndsByItself) {
    struct Case {
        const char* name;
        std::function<RunEvent(const PipelineHarness&)> pause;
        // almostOver must leave the pause in force, and passTime must carry the time past its end.
        std::function<void(PipelineHarness&)> almostOver;
        std::function<void(PipelineHarness&)> passTime;
    } cases[] = {
        {"at a time", [](const PipelineHarness& h) { return pausedUntil(addSeconds(h.clock.now(), 900)); },
         [](PipelineHarness& h) { h.run(899); }, [](PipelineHarness& h) { h.run(1); }},
        // 11:00 local: the local midnight is 13 hours away (the UTC one 15 hours).
        {"until tomorrow",
         [](const PipelineHarness&) { return RunEvent{RunEvent::UserPaused{PauseEnd{PauseEnd::UntilTomorrow{}}}}; },
         [](PipelineHarness& h) { h.run(13 * 3600 - 1); }, [](PipelineHarness& h) { h.run(1); }},
        {"clock set forward",
         [](const PipelineHarness& h) { return pausedUntil(addSeconds(h.clock.now(), 3600)); },
         [](PipelineHarness& h) { h.run(60); },
         [](PipelineHarness& h) {
             h.clock.advance(4000);  // the wall clock jumps; the next check sees it
             h.run(30);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The calendar runs 2 hours ahead of UTC, which is the offset the "until tomorrow" case
        // counts its 13 hours from.
        PipelineHarness h(manualTilt(5), 2 * 3600);
        h.storeProfile();
        h.started();
        h.pipeline->submit(c.pause(h));
        h.executor.runUntilIdle();
        EXPECT_TRUE(h.last().runState.is<RunState::Paused>());
        EXPECT_FALSE(h.ticker->isRunning());
        c.almostOver(h);
        EXPECT_TRUE(h.last().runState.is<RunState::Paused>());
        c.passTime(h);
        EXPECT_TRUE(h.last().runState.is<RunState::Monitoring>());
        EXPECT_TRUE(h.ticker->isRunning());
    }
}

TEST(MonitoringPipeline, ResumeOrNewerPauseEndsTheWatchOfTheOldPause) {
    PipelineHarness h;
    h.storeProfile();
    h.started();
    // The second pause replaces the first, so the 60 s end must not resume monitoring when it
    // comes due at the 120 s mark.
    h.pipeline->submit(pausedUntil(addSeconds(h.clock.now(), 60)));
    h.pipeline->submit(pausedUntil(addSeconds(h.clock.now(), 600)));
    h.executor.runUntilIdle();
    h.run(120);
    EXPECT_TRUE(h.last().runState.is<RunState::Paused>());  // the newer pause is still in force
    h.pipeline->submit(RunEvent{RunEvent::UserResumed{}});
    h.executor.runUntilIdle();
    EXPECT_EQ(h.executor.pendingTimers(), 1u);  // only the ticker's next frame
}

TEST(MonitoringPipeline, RestWithoutFramesLowersFatigue) {
    // Each rest lasts 30 minutes: an absence is reported a minute after it began.
    struct Case {
        const char* name;
        std::function<RunEvent(const PipelineHarness&)> begin;
        double reportedAfterS;
        RunEvent end;
    } cases[] = {
        {"screen locked", [](const PipelineHarness&) { return RunEvent{RunEvent::ScreenLocked{}}; }, 0,
         RunEvent{RunEvent::ScreenUnlocked{}}},
        {"away",
         [](const PipelineHarness& h) { return RunEvent{RunEvent::PresenceLost{addSeconds(h.clock.now(), -60)}}; }, 60,
         RunEvent{RunEvent::PresenceRegained{}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Tuning tuning;
        tuning.dailyFatigueCapacity = 720;  // fatigue rises faster
        // MaxedOut drives fatigue up from the first frames, which together with the smaller
        // capacity passes 15 within 10 minutes.
        PipelineHarness h(SimScenario{SimScenario::MaxedOut{}});
        h.storeProfile();
        h.started(tuning);
        h.run(600);
        const double loaded = h.last().fatigue.fatigue;
        ASSERT_GT(loaded, 15);
        // For "away", the presence loss is dated 60 s back, so the rest began a minute before it
        // was reported.
        h.pipeline->submit(c.begin(h));
        h.executor.runUntilIdle();
        // Makes the rest exactly 30 minutes: 1800 s after the lock, or 1740 s after the away
        // report.
        h.run(30 * 60 - c.reportedAfterS);
        EXPECT_DOUBLE_EQ(h.last().fatigue.fatigue, loaded);  // no frame reaches the reducers during the rest
        h.pipeline->submit(c.end);
        h.executor.runUntilIdle();
        // 30 minutes of rest, the first 3 without recovery, 0.4 points a minute after that.
        EXPECT_NEAR(h.last().fatigue.fatigue, loaded - 27 * 0.4, 1e-6);
        // The day ledger must hold the same fatigue state as the live update.
        EXPECT_EQ(h.last().todayLedger.fatigue, h.last().fatigue);
    }
}

TEST(MonitoringPipeline, ShutdownSavesOnlyADayTheStartLoaded) {
    for (bool startFirst : {false, true}) {
        SCOPED_TRACE(startFirst ? "started" : "never started");
        PipelineHarness h;
        // Today as an earlier run left it.
        DayLedger earlier = DayLedger::fresh("device-1", h.today(), FatigueState::zero(h.today()));
        // Nonzero seconds and a revision on disk let the checks tell a saved, loaded day apart
        // from a fresh one.
        earlier.healthySeconds = earlier.monitoredSeconds = 1200;
        earlier.rev = 2;
        ASSERT_TRUE(h.dayStore->save(earlier).ok());
        // Kept so the never-started case can compare the file byte for byte.
        const std::filesystem::path file = h.dir / "days" / DayStore::fileName(h.today());
        const std::string before = readAll(file);
        if (startFirst) {
            h.started();
        } else {
            h.build();
        }
        bool done = false;
        testing::internal::CaptureStderr();
        // shutdown reports completion through the callback, and done confirms it ran once the
        // executor drained.
        h.pipeline->shutdown([&] { done = true; });
        h.executor.runUntilIdle();
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(done);
        // Neither path may log anything while shutting down.
        EXPECT_EQ(said, "");
        if (startFirst) {
            const DayLedger stored = h.storedDay(h.today()).value();
            EXPECT_EQ(stored.rev, earlier.rev + 2);  // the start loaded revision 3, the quit wrote 4
            EXPECT_EQ(stored.healthySeconds, earlier.healthySeconds);
        } else {
            // A pipeline that never started loaded no day, so shutdown must leave the file
            // untouched.
            EXPECT_EQ(readAll(file), before);
        }
        h.pipeline->submit(RunEvent{RunEvent::LidClosed{}});  // dropped after shutdown
        h.executor.runUntilIdle();
        // No profile was stored, so even the started pipeline published nothing before an
        // inference frame. Any entry in seen here would come from the dropped lid close.
        EXPECT_TRUE(h.seen.empty());
    }
}

}  // namespace
}  // namespace ostrel::test
