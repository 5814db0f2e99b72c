/*
 * Tests the pipeline's command entry points. These are applying nudge settings and quiet hours,
 * applying tuning patches answered with a result, recording a nudge outcome, and erasing all data.
 * Commands are queued on the harness executor. Each test therefore drains the executor or runs
 * simulated time before reading the last published update, the analytics sink or the files in the
 * harness directory.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "PipelineHarness.hpp"

namespace ostrel::test {
namespace {

NudgeSettingsSnapshot settings(bool enabled) {
    return NudgeSettingsSnapshot{.enabled = enabled, .style = NudgeStyle::standard, .cooldownMinutes = 5,
                                 .l3Enabled = false, .teachingShown = true};
}

// Publishes the current state through an event that changes nothing else.
const EngineUpdate& republished(PipelineHarness& h) {
    // Draining the executor makes the publish caused by this event land in h.last().
    h.pipeline->submit(RunEvent{RunEvent::ScreenUnlocked{}});
    h.executor.runUntilIdle();
    return h.last();
}

TEST(MonitoringPipelineCommands, FirstSwitchOnOfNudgesStampsTheOptInOnce) {
    PipelineHarness h;
    h.started();
    const Instant first = h.clock.now();
    h.pipeline->apply(settings(true), QuietHours{1320, 420});
    EXPECT_EQ(republished(h).nudgeLedger.optInAt, first);
    // The clock moves 60 s so that any restamp would differ from `first`. Switching off and on
    // again keeps the original opt-in time.
    h.clock.advance(60);
    h.pipeline->apply(settings(true), std::nullopt);
    h.pipeline->apply(settings(false), std::nullopt);
    h.pipeline->apply(settings(true), std::nullopt);
    EXPECT_EQ(republished(h).nudgeLedger.optInAt, first);
}

TEST(MonitoringPipelineCommands, TuningPatchesChangeOrKeepTheTunables) {
    PipelineHarness h;
    h.started();
    std::vector<Result<Tuning, TuningError>> results;
    auto record = [&](Result<Tuning, TuningError> r) { results.push_back(std::move(r)); };
    // The value 10 is rejected with OutOfRange over the range 0.5 to 5. The value 2 is accepted
    // and marked as set by mcp. A null value resets the key to its default of 1.5 with the default
    // source.
    h.pipeline->apply(TuningPatch{.key = TuningKey::emaHalfLifeS, .value = 10, .requestID = Uuid::random()}, record);
    h.pipeline->apply(TuningPatch{.key = TuningKey::emaHalfLifeS, .value = 2, .requestID = Uuid::random()}, record);
    std::optional<Tuning> current;
    // currentTuning is queued between the second and third patch, so it sees the value 2 before
    // the reset.
    h.pipeline->currentTuning([&](Tuning t) { current = t; });
    h.pipeline->apply(TuningPatch{.key = TuningKey::emaHalfLifeS, .value = std::nullopt, .requestID = Uuid::random()},
                      record);
    h.executor.runUntilIdle();
    ASSERT_EQ(results.size(), 3u);
    ASSERT_FALSE(results[0].ok());
    EXPECT_EQ(results[0].error(), (TuningError{TuningError::OutOfRange{TuningKey::emaHalfLifeS, ClosedRange{0.5, 5}}}));
    ASSERT_TRUE(current.has_value());
    EXPECT_EQ(current->emaHalfLifeS, 2);
    EXPECT_EQ(current->source(TuningKey::emaHalfLifeS), TuningSource::mcp);
    ASSERT_TRUE(results[2].ok());
    EXPECT_EQ(results[2].value().emaHalfLifeS, 1.5);
    EXPECT_EQ(results[2].value().source(TuningKey::emaHalfLifeS), TuningSource::default_);
}

TEST(MonitoringPipelineCommands, AnswersArePublishedAndOnlyAnsweredNudgesCount) {
    PipelineHarness h(manualTilt(45));
    h.storeProfile();
    h.started();
    h.run(3);
    // Without an active nudge: published again with the last frame, nothing counted or recorded.
    const std::optional<PostureFrame> lastFrame = h.last().frame;
    // With no active nudge, the outcome only republishes: the same frame and held frame come back,
    // nothing is counted, and no analytics event is sent.
    h.pipeline->recordNudgeOutcome(NudgeOutcome::notNow);
    h.executor.runUntilIdle();
    EXPECT_EQ(h.last().frame, lastFrame);
    EXPECT_EQ(h.last().heldFrame, lastFrame);
    EXPECT_EQ(h.last().todayLedger.unloads, 0);
    EXPECT_TRUE(h.sink->events.empty());

    h.pipeline->apply(settings(true), std::nullopt);
    // Forty seconds of tilt 45 with nudges switched on leave an active nudge to answer.
    h.run(40);
    ASSERT_TRUE(h.last().nudgeLedger.active.has_value());
    h.pipeline->recordNudgeOutcome(NudgeOutcome::unloaded);  // still heavy: counted, but no flash
    h.executor.runUntilIdle();
    EXPECT_EQ(h.last().todayLedger.unloads, 1);
    // The posture is still heavy, so there is no unload flash. The answer clears the active nudge,
    // publishes no nudge, and records a nudgeAction event with the action "unloaded".
    EXPECT_FALSE(h.last().unloadedKg.has_value());
    EXPECT_FALSE(h.last().nudgeLedger.active.has_value());
    EXPECT_FALSE(h.last().nudge.has_value());
    ASSERT_FALSE(h.sink->events.empty());
    EXPECT_EQ(h.sink->events.back().name, EventName::nudgeAction);
    EXPECT_EQ(std::get<std::string>(h.sink->events.back().params.at("action")), "unloaded");
}

TEST(MonitoringPipelineCommands, ResetAllDataErasesProfilePoolAndDays) {
    PipelineHarness h;
    h.storeProfile();
    // Saving an empty pool makes the pool file exist, so its removal can be checked.
    ASSERT_TRUE(h.autoPool->save({}).ok());
    h.started();
    h.run(70);  // a minute of frames saves the day
    ASSERT_TRUE(h.storedDay(h.today()).has_value());
    bool done = false;
    h.pipeline->resetAllData([&] { done = true; });
    h.executor.runUntilIdle();
    EXPECT_TRUE(done);
    const EngineUpdate reset = h.last();
    EXPECT_TRUE(reset.runState.is<RunState::Uncalibrated>());
    EXPECT_FALSE(reset.frame.has_value());
    EXPECT_FALSE(reset.baselineSource.has_value());
    // The ledger equals a fresh one for the same device and day, and the automatic baseline
    // progress starts over.
    EXPECT_EQ(reset.todayLedger, DayLedger::fresh("device-1", h.today(), FatigueState::zero(h.today())));
    EXPECT_EQ(reset.autoProgress, (AutoBaselineProgress{0, 30, 0.0, 20.0}));
    EXPECT_FALSE(std::filesystem::exists(h.dir / "calibration.json"));
    EXPECT_FALSE(std::filesystem::exists(h.dir / "auto-baseline-pool.json"));
    EXPECT_FALSE(h.storedDay(h.today()).has_value());
}

}  // namespace
}  // namespace ostrel::test
