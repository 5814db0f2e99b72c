/*
 * Tests the per-frame path of the monitoring pipeline. It covers which camera frames are pushed to
 * the model and inferred, when the model window is reset, and how model outputs become known or
 * unknown posture frames through gates and thresholds. It also covers how a heavy spell yields a
 * nudge and an unload flash, and how the day ledger is saved across shutdown, restart and local
 * midnight. Each test builds a PipelineHarness with a simulated clock and camera, swapping in
 * scripted runtimes, presence samplers or a hand-fed camera where needed. It then advances time
 * with run and inspects the published updates, the analytics sink and the stored day files. A
 * parameterised suite plays whole eight-hour days.
 */
#include <gtest/gtest.h>

#include "Domain/LoadModel.hpp"
#include "MCPShared/SnapshotBuilder.hpp"
#include "PipelineHarness.hpp"

namespace ostrel::test {
namespace {

NudgeSettingsSnapshot nudgesOn() {
    return NudgeSettingsSnapshot{.enabled = true, .style = NudgeStyle::standard, .cooldownMinutes = 5,
                                 .l3Enabled = false, .teachingShown = true};
}

// Counts the recorded updates that match `pred`.
int countIf(const std::vector<EngineUpdate>& updates, const std::function<bool(const EngineUpdate&)>& pred) {
    return static_cast<int>(std::count_if(updates.begin(), updates.end(), pred));
}

// Returns the first recorded event with that name, or nullptr if there is none.
const AnalyticsEvent* findEvent(const RecordingSink& sink, EventName name) {
    for (const auto& e : sink.events)
        if (e.name == name) return &e;
    return nullptr;
}

TEST(MonitoringPipelineFrame, InfersEveryThirdFrameAndResetsTheWindowAfterAGap) {
    PipelineHarness h;
    h.storeProfile();
    h.started();
    h.run(6.0 / 7 + 0.01);  // frames 1..7 (the first one came at start)
    EXPECT_EQ(h.runtime->pushedAt.size(), 7u);
    // Seven pushes and two inferences fit inferring every third frame: frames 3 and 6.
    EXPECT_EQ(h.runtime->inferences, 2);
    EXPECT_EQ(h.runtime->resets, 0);
    // Stopping the ticker and running 1.5 s leaves a gap; the frame delivered after the restart is
    // what triggers the reset.
    h.ticker->stop();
    h.run(1.5);
    h.ticker->start(std::nullopt);
    h.executor.runUntilIdle();
    EXPECT_EQ(h.runtime->resets, 1);  // 1.5 s without frames restarts the model window
}

TEST(MonitoringPipelineFrame, OnlyAGapLongerThanASecondRestartsTheModelWindow) {
    PipelineHarness h;
    auto camera = std::make_shared<HandFedCamera>();
    h.camera = camera;
    h.storeProfile();
    h.started();
    const Instant t = h.clock.now();
    const struct {
        double atS;
        int resetsAfter;
    } frames[] = {{0, 0}, {0.5, 0}, {1.5, 0} /* exactly 1.0 s */, {3.0, 1} /* 1.5 s */, {2.0, 1} /* earlier */};
    for (const auto& f : frames) {
        SCOPED_TRACE(f.atS);
        camera->deliver(addSeconds(t, f.atS));
        h.executor.runUntilIdle();
        EXPECT_EQ(h.runtime->resets, f.resetsAfter);
    }
}

// `arrange` sets up the scripted model output and the presence sampler before start; `expect`
// checks the last published frame.
struct DerivationCase {
    const char* name;
    std::function<void(ScriptedRuntime&, SteeredSampler&)> arrange;
    std::function<void(const PostureFrame&)> expect;
};

// Builds a check that the frame is unknown with exactly this reason, confidence and presence.
std::function<void(const PostureFrame&)> unknownAs(UnknownReason reason, double confidence, bool presence) {
    return [=](const PostureFrame& frame) {
        const UnknownFrame* unknown = frame.unknown();
        ASSERT_NE(unknown, nullptr);
        EXPECT_EQ(unknown->reason, reason);
        EXPECT_DOUBLE_EQ(unknown->confidence, confidence);
        EXPECT_EQ(unknown->presence, presence);
    };
}

std::function<void(const PostureFrame&)> knownAs(std::function<void(const DerivedFrame&)> expect) {
    return [=](const PostureFrame& frame) {
        ASSERT_TRUE(frame.isKnown());
        expect(*frame.known());
    };
}

// The harness profile's baseline is 6 degrees: a steady neck angle of 6 + t gives a tilt of t.
TEST(MonitoringPipelineFrame, ModelOutputsBecomePostureFramesByTheGatesAndThresholds) {
    using R = ScriptedRuntime;
    using S = SteeredSampler;
    // Uncertainty u gives confidence 1 − u: 0.6 gives 0.4, which is below the gate, while 0.5
    // passes and −0.2 is held at 1.0.
    const DerivationCase cases[] = {
        {"absent with a full window", [](R&, S& s) { s.present = false; },
         unknownAs(UnknownReason::briefAbsence, 0, false)},
        {"absent while the window fills",
         [](R& r, S& s) {
             s.present = false;
             // A reported window count of 10 marks the window as still filling. That reason wins
             // over absence, and a present frame in the next case keeps its confidence of 0.9.
             r.reportedFramesInWindow = 10;
         },
         unknownAs(UnknownReason::ringUnderfilled, 0, false)},
        {"present while the window fills", [](R& r, S&) { r.reportedFramesInWindow = 15; },
         unknownAs(UnknownReason::ringUnderfilled, 0.9, true)},
        {"uncertainty 0.6", [](R& r, S&) { r.shape.teacherUncertainty = 0.6; },
         unknownAs(UnknownReason::lowConfidence, 0.4, true)},
        {"uncertainty 0.5 is at the gate", [](R& r, S&) { r.shape.teacherUncertainty = 0.5; },
         knownAs([](const DerivedFrame& f) { EXPECT_DOUBLE_EQ(f.confidence, 0.5); })},
        {"uncertainty below zero", [](R& r, S&) { r.shape.teacherUncertainty = -0.2; },
         knownAs([](const DerivedFrame& f) { EXPECT_DOUBLE_EQ(f.confidence, 1.0); })},
        {"neck below the baseline", [](R& r, S&) { r.shape.neckForwardDeg = 0; },
         knownAs([](const DerivedFrame& f) {
             // A neck angle of 0 is below the 6-degree baseline, so the tilt is held at 0 rather
             // than going negative; 5.4 kg is the load at zero tilt.
             EXPECT_EQ(f.tiltDeg, 0);
             EXPECT_NEAR(f.loadKg, 5.4, 1e-9);
             EXPECT_EQ(f.zone, Zone::good);
         })},
        {"neck 70 degrees past the baseline", [](R& r, S&) { r.shape.neckForwardDeg = 76; },
         knownAs([](const DerivedFrame& f) {
             // A neck angle of 76 would be a tilt of 70, but the tilt comes out as 60, which gives
             // 27 kg and the heavy zone.
             EXPECT_EQ(f.tiltDeg, 60);
             EXPECT_NEAR(f.loadKg, 27, 1e-9);
             EXPECT_EQ(f.zone, Zone::heavy);
         })},
        {"roll -9", [](R& r, S&) { r.shape.htRollDeg = -9; },
         knownAs([](const DerivedFrame& f) {
             // Rolls of −9 and +8 count as a lean and +7.9 does not, so a roll of exactly 8 is
             // enough.
             EXPECT_EQ(f.patterns.lean, LeanDirection::left);
             EXPECT_EQ(f.htRoll, GatedAngle{GatedAngle::Valid{-9}});
         })},
        {"roll +8", [](R& r, S&) { r.shape.htRollDeg = 8; },
         knownAs([](const DerivedFrame& f) { EXPECT_EQ(f.patterns.lean, LeanDirection::right); })},
        {"roll +7.9", [](R& r, S&) { r.shape.htRollDeg = 7.9; },
         knownAs([](const DerivedFrame& f) { EXPECT_FALSE(f.patterns.lean.has_value()); })},
        {"roll of low confidence",
         [](R& r, S&) {
             // A roll of 20 with a low-confidence reference gives no lean, and the roll is
             // reported as LowConfidence instead of its value.
             r.shape.htRollDeg = 20;
             r.shape.rollReference = ReferenceStatus::lowConfidence;
         },
         knownAs([](const DerivedFrame& f) {
             EXPECT_FALSE(f.patterns.lean.has_value());
             EXPECT_EQ(f.htRoll, GatedAngle{GatedAngle::LowConfidence{}});
         })},
        {"tilt 15 and shoulders 6",
         [](R& r, S&) {
             // A tilt of 15 (neck 21) and a shoulder elevation of 6 turn both patterns on, while
             // 14.9 and 5.9 do not, so both thresholds include their bound.
             r.shape.neckForwardDeg = 21;
             r.shape.shoulderElev = 6;
         },
         knownAs([](const DerivedFrame& f) {
             EXPECT_TRUE(f.patterns.forwardHead);
             EXPECT_TRUE(f.patterns.shoulderTilt);
         })},
        {"tilt 14.9 and shoulders 5.9",
         [](R& r, S&) {
             r.shape.neckForwardDeg = 20.9;
             r.shape.shoulderElev = 5.9;
         },
         knownAs([](const DerivedFrame& f) {
             EXPECT_FALSE(f.patterns.forwardHead);
             EXPECT_FALSE(f.patterns.shoulderTilt);
         })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PipelineHarness h;
        auto scripted = std::make_shared<ScriptedRuntime>();
        auto sampler = std::make_shared<SteeredSampler>();
        c.arrange(*scripted, *sampler);
        h.modelRuntime = scripted;
        h.presence = sampler;
        h.storeProfile();
        h.started();
        h.run(5);  // past the window's filling and the recovery gate, well before an absence is reported
        ASSERT_TRUE(h.last().frame.has_value());
        c.expect(*h.last().frame);
    }
}

TEST(MonitoringPipelineFrame, HeavySpellGivesOneL2NudgeAndAnAutomaticUnload) {
    PipelineHarness h(manualTilt(45));
    // The test relies on tilt 45 being heavy, which is what makes a load-lead nudge possible.
    ASSERT_EQ(zoneForKg(kgForTilt(45)), Zone::heavy);
    h.storeProfile();
    h.started();
    h.pipeline->apply(nudgesOn(), std::nullopt);
    // Runs one second at a time, for at most 120 s, until the first nudge is published.
    for (int s = 0; s < 120 && countIf(h.seen, [](const EngineUpdate& u) { return u.nudge.has_value(); }) == 0; ++s)
        h.run(1);
    ASSERT_EQ(countIf(h.seen, [](const EngineUpdate& u) { return u.nudge.has_value(); }), 1);
    const EngineUpdate fired =
        *std::find_if(h.seen.begin(), h.seen.end(), [](const EngineUpdate& u) { return u.nudge.has_value(); });
    ASSERT_TRUE(std::holds_alternative<NudgeDecision::L2>(fired.nudge->value));
    EXPECT_TRUE(std::holds_alternative<NudgeKind::LoadLead>(std::get<NudgeDecision::L2>(fired.nudge->value).kind.value));

    h.sim->apply(manualTilt(0));  // the user sits up
    h.run(30);
    EXPECT_EQ(countIf(h.seen, [](const EngineUpdate& u) { return u.nudge.has_value(); }), 1);
    // Exactly one unload flash follows, within 30 s of the nudge being shown. The ledger counts
    // one unload and one nudge shown, and the sink has nudgeShown (l2, load_lead, alert) and then
    // nudgeAction (unloaded).
    EXPECT_EQ(countIf(h.seen, [](const EngineUpdate& u) { return u.unloadedKg.has_value(); }), 1);
    const EngineUpdate flash =
        *std::find_if(h.seen.begin(), h.seen.end(), [](const EngineUpdate& u) { return u.unloadedKg.has_value(); });
    EXPECT_GT(*flash.unloadedKg, 0);
    EXPECT_LE(secondsBetween(fired.nudgeLedger.lastShownAt.value(), flash.frame->timestamp()), 30);
    EXPECT_EQ(h.last().todayLedger.unloads, 1);
    EXPECT_EQ(h.last().todayLedger.nudgesShown, 1);
    EXPECT_FALSE(h.last().nudgeLedger.active.has_value());

    const AnalyticsEvent* shown = findEvent(*h.sink, EventName::nudgeShown);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(std::get<std::string>(shown->params.at("level")), "l2");
    EXPECT_EQ(std::get<std::string>(shown->params.at("kind")), "load_lead");
    EXPECT_EQ(std::get<std::string>(shown->params.at("gate_state")), "alert");
    const AnalyticsEvent* action = findEvent(*h.sink, EventName::nudgeAction);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(std::get<std::string>(action->params.at("action")), "unloaded");
}

TEST(MonitoringPipelineFrame, AnyFrameAngleOrUncertaintyThatIsNotFiniteGivesAnUnknownFrameThatStillEncodes) {
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        void (*spoil)(ModelOutput&, double nan, double inf);
        bool known;
    };
    const Case cases[] = {
        {"head pitch NaN", [](ModelOutput& o, double n, double) { o.htPitchDeg = n; }, false},
        {"shoulder elevation -inf", [](ModelOutput& o, double, double i) { o.shoulderElev = -i; }, false},
        {"yaw +inf with its reference ok", [](ModelOutput& o, double, double i) { o.htYawDeg = i; }, false},
        {"roll NaN with its reference ok", [](ModelOutput& o, double n, double) { o.htRollDeg = n; }, false},
        {"uncertainty -inf", [](ModelOutput& o, double, double i) { o.teacherUncertainty = -i; }, false},
        {"yaw NaN without its reference",
         [](ModelOutput& o, double n, double) {
             // A NaN yaw with an unavailable reference leaves the frame known, unlike a non-finite
             // yaw whose reference is fine.
             o.htYawDeg = n;
             o.rotationReference = ReferenceStatus::unavailable;
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PipelineHarness h;
        auto scripted = std::make_shared<ScriptedRuntime>();
        h.modelRuntime = scripted;
        h.storeProfile();
        h.started();
        // Ten seconds of known frames come first, so any unknown frame afterwards must come from
        // the spoiled value.
        h.run(10);
        ASSERT_TRUE(h.last().frame->isKnown());
        c.spoil(scripted->shape, nan, inf);
        // 3/7 s is three frames at 7 fps, enough for one inference to see the spoiled output.
        h.run(3.0 / 7);
        const EngineUpdate& update = h.last();
        ASSERT_TRUE(update.frame.has_value());
        EXPECT_EQ(update.frame->isKnown(), c.known);
        if (!c.known) {
            ASSERT_NE(update.frame->unknown(), nullptr);
            EXPECT_EQ(update.frame->unknown()->reason, UnknownReason::lowConfidence);
        }
        const MCPSnapshot snapshot =
            buildSnapshot(update, SettingsBlock{}, Tuning::defaults(), {}, StreakInfo{}, "1.0", h.clock.now());
        EXPECT_TRUE(snapshot.encode().ok());
    }
}

TEST(MonitoringPipelineFrame, ANudgeThatNobodyReadIsCarriedIntoTheNewestUpdate) {
    PipelineHarness h(manualTilt(45));
    h.storeProfile();
    // With recording off, nobody takes updates. The nudge is overwritten by later updates and must
    // be carried into the one taken at the end.
    h.recordEveryUpdate = false;
    h.started();
    h.pipeline->apply(nudgesOn(), std::nullopt);
    h.run(60);  // the nudge fires after about 25 s; many updates follow unread
    auto update = h.pipeline->updates().take();
    ASSERT_TRUE(update.has_value());
    EXPECT_TRUE(update->nudge.has_value());
    EXPECT_EQ(update->todayLedger.nudgesShown, 1);
}

TEST(MonitoringPipelineFrame, AnAngleThatIsNoNumberGivesAnUnknownFrameAndKeepsTheSmoothing) {
    PipelineHarness h;
    auto scripted = std::make_shared<ScriptedRuntime>();
    h.modelRuntime = scripted;
    h.storeProfile();
    h.started();
    scripted->shape.neckForwardDeg = 16;  // tilt 10
    h.run(10);
    ASSERT_TRUE(h.last().frame->isKnown());
    const double tilt = h.last().frame->known()->tiltDeg;
    scripted->shape.neckForwardDeg = std::nan("");
    // A NaN neck angle yields an unknown frame with reason lowConfidence that still reports a
    // confidence of 0.9.
    h.run(3.0 / 7);
    const UnknownFrame* unknown = h.last().frame->unknown();
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(unknown->reason, UnknownReason::lowConfidence);
    EXPECT_DOUBLE_EQ(unknown->confidence, 0.9);
    EXPECT_TRUE(h.last().heldFrame->isKnown());  // the display holds the last known frame
    scripted->shape.neckForwardDeg = 16;
    h.run(3);
    ASSERT_TRUE(h.last().frame->isKnown());
    // After the angle returns, the tilt matches the earlier smoothed value to within 1e-9, so the
    // NaN frame never entered the smoothing.
    EXPECT_NEAR(h.last().frame->known()->tiltDeg, tilt, 1e-9);
}

TEST(MonitoringPipelineFrame, RestartMidDayKeepsTheDaysTotals) {
    PipelineHarness h;
    h.storeProfile();
    h.started();
    h.run(600);
    h.pipeline->shutdown();
    h.executor.runUntilIdle();
    const DayLedger first = h.storedDay(h.today()).value();
    ASSERT_GT(first.healthySeconds, 500);

    // The new pipeline reuses the same clock, stores and executor, so it restarts on the same day
    // and publishes the reloaded totals at start.
    h.pipeline.reset();
    h.seen.clear();
    h.ticker = std::make_shared<SimulatedFrameTicker>(7, h.executor, h.clock);
    h.camera = h.ticker;
    h.started();
    EXPECT_EQ(h.last().todayLedger.healthySeconds, first.healthySeconds);
    h.run(600);
    h.pipeline->shutdown();
    h.executor.runUntilIdle();
    const DayLedger second = h.storedDay(h.today()).value();
    // A revision more than one above the first shows that several saves during the second run were
    // accepted on top of the stored one.
    EXPECT_GT(second.rev, first.rev + 1);  // periodic saves were accepted
    EXPECT_GE(second.healthySeconds, first.healthySeconds + 590);
    EXPECT_EQ(second.monitoredSeconds, second.healthySeconds);
    // A healthy stretch never spans a restart.
    EXPECT_GE(second.longestHealthySeconds, first.longestHealthySeconds);
    EXPECT_LE(second.longestHealthySeconds, 600);
}

TEST(MonitoringPipelineFrame, ShutdownKeepsTheBucketBeingFilledAndARestartContinuesTheDay) {
    PipelineHarness h;
    h.storeProfile();
    h.started();
    // The slot start rounds the minute of the day down to a multiple of five; for example, minute
    // 663 gives 660.
    const int slotMin = h.calendar.local(h.clock.now()).minuteOfDay() / 5 * 5;
    h.run(90);
    h.pipeline->shutdown();
    h.executor.runUntilIdle();
    const DayLedger first = h.storedDay(h.today()).value();
    ASSERT_EQ(first.buckets.size(), 1u);
    EXPECT_EQ(first.buckets[0].startMinuteOfDay, slotMin);
    // 90 s at 7 fps is 630 frames, and inferring every third gives about 210 samples.
    EXPECT_GT(first.buckets[0].samples, 150);  // one per inference, every third frame at 7 fps

    // Back within the same five minutes: a new bucket with the same start follows the saved one.
    h.pipeline.reset();
    h.ticker = std::make_shared<SimulatedFrameTicker>(7, h.executor, h.clock);
    h.camera = h.ticker;
    h.started();
    h.run(90);
    // The test needs the second run to stay within the same five-minute slot.
    ASSERT_EQ(h.calendar.local(h.clock.now()).minuteOfDay() / 5 * 5, slotMin);
    h.pipeline->shutdown();
    h.executor.runUntilIdle();
    const DayLedger second = h.storedDay(h.today()).value();
    ASSERT_EQ(second.buckets.size(), 2u);
    // The saved bucket is kept unchanged, and the restart appends a second bucket with the same
    // start instead of merging into it.
    EXPECT_EQ(second.buckets[0], first.buckets[0]);
    EXPECT_EQ(second.buckets[1].startMinuteOfDay, slotMin);
    EXPECT_GE(second.monitoredSeconds, first.monitoredSeconds + 80);
}

TEST(MonitoringPipelineFrame, RolloverAtLocalMidnightFinishesTheOldDay) {
    // UTC+2: the harness starts at 11:00 local; go to 23:55 local first.
    PipelineHarness h(manualTilt(5), 2 * 3600);
    // The harness starts at 11:00 local time, so adding 12 h 55 min lands at 23:55 local.
    h.clock.set(instantFromUnixSeconds(PipelineHarness::startUnixS + 12 * 3600 + 55 * 60));
    const DayKey day1 = h.today();
    const DayKey day2 = DayKey::from(addDays(day1.civil(), 1));
    h.storeProfile();
    h.started();
    h.pipeline->apply(nudgesOn(), std::nullopt);
    // Ten minutes from 23:55 cross midnight about halfway through.
    h.run(10 * 60);
    ASSERT_EQ(h.today(), day2);
    const DayLedger old = h.storedDay(day1).value();
    EXPECT_EQ(old.date, day1);
    EXPECT_EQ(old.fatigue.day, day1);
    ASSERT_FALSE(old.buckets.empty());
    // 23:55 is minute 1435, the last five-minute slot of the old day.
    EXPECT_EQ(old.buckets.back().startMinuteOfDay, 23 * 60 + 55);
    EXPECT_GT(old.healthySeconds, 250);
    const EngineUpdate& now = h.last();
    EXPECT_EQ(now.todayLedger.date, day2);
    EXPECT_EQ(now.fatigue.day, day2);
    // Only the roughly five minutes after midnight count toward the new day, hence the bound of
    // 310.
    EXPECT_LT(now.todayLedger.healthySeconds, 310);
    EXPECT_EQ(now.nudgeLedger.day, day2);
    EXPECT_TRUE(now.nudgeLedger.optInAt.has_value());  // the opt-in survives the day change
    // Every new-day bucket starts before 23:00, so none of the old day's late buckets carried
    // over.
    for (const auto& b : now.todayLedger.buckets) EXPECT_LT(b.startMinuteOfDay, 23 * 60);
}

TEST(MonitoringPipelineFrame, RolloverIntoADayThatHasAFileContinuesIt) {
    PipelineHarness h(manualTilt(5), 2 * 3600);
    // This is 23:58 local, so midnight comes two minutes into the run and the pre-saved day file
    // is reached.
    h.clock.set(instantFromUnixSeconds(PipelineHarness::startUnixS + 12 * 3600 + 58 * 60));
    const DayKey day2 = DayKey::from(addDays(h.today().civil(), 1));
    DayLedger existing = DayLedger::fresh("device-1", day2, FatigueState::zero(day2));
    existing.healthySeconds = existing.monitoredSeconds = 1000;
    existing.fatigue.fatigue = 12;
    existing.rev = 4;
    ASSERT_TRUE(h.dayStore->save(existing).ok());
    h.storeProfile();
    h.started();
    h.run(5 * 60);
    h.pipeline->shutdown();
    h.executor.runUntilIdle();
    const DayLedger stored = h.storedDay(day2).value();
    // The file was at revision 4; a revision above 5 shows that saves continued the stored ledger
    // instead of starting a fresh one.
    EXPECT_GT(stored.rev, 5);
    // About three minutes after midnight add at least 150 healthy seconds on top of the stored
    // 1000.
    EXPECT_GE(stored.healthySeconds, 1000 + 150);
    EXPECT_GE(stored.fatigue.fatigue, 12);
}

struct DayCase {
    const char* name;
    SimScenario scenario;
};

// Parameterised by a named scenario; the case name becomes the test name.
class MonitoringPipelineDay : public testing::TestWithParam<DayCase> {};

TEST_P(MonitoringPipelineDay, AnEightHourDayAddsUpAndReloadsAsPublished) {
    PipelineHarness h(GetParam().scenario);
    h.storeProfile();
    h.started();
    const Instant begin = h.clock.now();
    h.run(8 * 3600);
    h.pipeline->shutdown();
    h.executor.runUntilIdle();
    // An answer after shutdown still publishes, so the last update carries the saved revision.
    h.pipeline->recordNudgeOutcome(NudgeOutcome::closed);
    h.executor.runUntilIdle();
    DayLedger published = h.last().todayLedger;
    EXPECT_EQ(published.fatigue, h.last().fatigue);  // the ledger follows the live fatigue
    const DayLedger stored = h.storedDay(h.today()).value();
    // The file keeps whole seconds of the peak's time.
    ASSERT_EQ(stored.fatigue.peak.has_value(), published.fatigue.peak.has_value());
    if (published.fatigue.peak) {
        EXPECT_LT(std::abs(secondsBetween(stored.fatigue.peak->at, published.fatigue.peak->at)), 1.0);
        published.fatigue.peak->at = stored.fatigue.peak->at;
    }
    EXPECT_EQ(stored, published);
    // Eight hours at 7 fps is 201,600 frames, so more than 200,000 pushes show the camera ran
    // throughout.
    EXPECT_GT(h.runtime->pushedAt.size(), 200'000u);
    const int frameTimeS = static_cast<int>(secondsBetween(begin, h.clock.now()));
    if (std::holds_alternative<SimScenario::Manual>(GetParam().scenario.value)) {
        EXPECT_EQ(stored.healthySeconds, stored.monitoredSeconds);
        EXPECT_EQ(stored.longestHealthySeconds, stored.monitoredSeconds);
        // In the manual good-zone scenario, every monitored second is healthy, forming one
        // unbroken stretch with 10 s of slack.
        EXPECT_GT(stored.monitoredSeconds, frameTimeS - 10);
    } else {
        EXPECT_GE(stored.monitoredSeconds, stored.healthySeconds + stored.heavySeconds);
        EXPECT_GT(stored.heavySeconds, 0);
        EXPECT_LT(stored.monitoredSeconds, frameTimeS - 40 * 60);  // the 45-minute absence is not monitored
    }
    EXPECT_LE(stored.monitoredSeconds, frameTimeS);
    EXPECT_GE(stored.buckets.size(), 8u * 12 - 1);  // one per five minutes; the open one is not saved
    // 8 × 12 = 96 five-minute buckets at most.
    EXPECT_LE(stored.buckets.size(), 8u * 12);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, MonitoringPipelineDay,
                         testing::Values(DayCase{"goodZone", manualTilt(5)},
                                         DayCase{"typicalAfternoon", SimScenario{SimScenario::TypicalAfternoon{}}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ostrel::test
