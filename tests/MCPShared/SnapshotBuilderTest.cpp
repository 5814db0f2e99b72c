/*
 * Tests buildSnapshot, which turns one EngineUpdate, together with settings, tuning, pending
 * requests, streak, app version and build time, into an MCPSnapshot. Helpers supply the parts most
 * cases leave alone: exampleFrame gives a frame matching the monitoring example, updateOf wraps a
 * run state and day in an otherwise zeroed update, and build fills in the remaining arguments.
 * Most tests change one input and read one block back, with the exact figures set out in their
 * case tables.
 */
#include "MCPShared/SnapshotBuilder.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "SnapshotExamples.hpp"

namespace ostrel {
namespace {

using test::at;

// Its values reappear in the monitoring example's current and frame blocks; the low-confidence
// roll is why that example has no roll degrees.
DerivedFrame exampleFrame() {
    return DerivedFrame{
        .tiltDeg = 27.4,
        .loadKg = 15.62,
        .zone = Zone::watch,
        .htPitchDeg = 21.8,
        .htYaw = GatedAngle{GatedAngle::Valid{-6.3}},
        .htRoll = GatedAngle{GatedAngle::LowConfidence{}},
        .shoulderElev = 0.04,
        .patterns = DetectedPatterns{.forwardHead = true, .lean = LeanDirection::left, .shoulderTilt = false},
        .confidence = 0.91,
        .presence = true,
        .timestamp = at("2026-03-02T14:05:08Z"),
    };
}

// An update of the given state and day with nothing else of note.
EngineUpdate updateOf(RunState state, DayKey day, std::optional<PostureFrame> frame = std::nullopt) {
    // The same frame goes into both frame and heldFrame, and fatigue and ledger start at zero for
    // the day, so a test only sets what it checks.
    DayLedger ledger = DayLedger::fresh("DEVICE", day, FatigueState::zero(day));
    return EngineUpdate{
        .runState = std::move(state),
        .frame = frame,
        .fatigue = FatigueState::zero(day),
        .nudge = std::nullopt,
        .todayLedger = ledger,
        .nudgeLedger = NudgeLedger::fresh(day),
        .nextBurstAt = std::nullopt,
        .baselineSource = std::nullopt,
        .autoProgress = std::nullopt,
        .unloadedKg = std::nullopt,
        .heldFrame = frame,
    };
}

const SettingsBlock kgSettings{"kg", true, "fatigue", true};
const RunState monitoring{RunState::Monitoring{}};

// The app version and build time match the monitoring example, and no pending requests are passed.
MCPSnapshot build(const EngineUpdate& update, const SettingsBlock& settings = kgSettings,
                  const Tuning& tuning = Tuning::defaults(), StreakInfo streak = {}) {
    return buildSnapshot(update, settings, tuning, {}, streak, "1.3.0", at("2026-03-02T14:05:09Z"));
}

TEST(SnapshotBuilderTest, MonitoringExampleBuildsTheDocumentedFile) {
    DayKey day{2026, 3, 2};
    EngineUpdate update = updateOf(monitoring, day, PostureFrame{exampleFrame()});
    // Fatigue 42.5 rounds to index 43, headroom 100 - 42.5 = 57.5 rounds to 58, and the ratio
    // 0.3649 gives 36 percent.
    update.fatigue.fatigue = 42.5;
    update.fatigue.dailyLoadRatio = 0.3649;
    update.fatigue.peak = PeakRecord{21.3, at("2026-03-02T11:47:31Z")};
    // 10950 s is 182.5 min, kept as 182 whole minutes; 8213 / 10950 is 75.0 percent healthy; 1235
    // s of heavy load becomes 20 min.
    update.todayLedger.monitoredSeconds = 10950;
    update.todayLedger.healthySeconds = 8213;
    update.todayLedger.heavySeconds = 1235;
    update.todayLedger.nudgesShown = 3;
    update.todayLedger.unloads = 2;
    update.baselineSource = BaselineSource::explicit_;  // not carried into the snapshot
    Tuning tuning;
    tuning.emaHalfLifeS = 2;
    tuning.sources[TuningKey::emaHalfLifeS] = TuningSource::mcp;
    tuning.personalThresholdKg = 13.5;
    tuning.sources[TuningKey::personalThresholdKg] = TuningSource::slouchCapture;

    // Only the streak's current count of 4 shows up in the example.
    MCPSnapshot s = build(update, kgSettings, tuning, StreakInfo{.current = 4, .best = 9});
    EXPECT_EQ(s, test::monitoringExample());
    EXPECT_EQ(s.encode().value(), test::monitoringExampleText);
}

TEST(SnapshotBuilderTest, CameraInUseExampleBuildsTheDocumentedFile) {
    EngineUpdate update = updateOf(RunState{RunState::Unavailable{UnavailableReason{UnavailableReason::CameraInUse{}}}},
                                   DayKey{2026, 3, 3});
    // The lb unit, the nudges setting and liveLoad pass through untouched; with no frame, the
    // current and frame blocks stay out.
    MCPSnapshot s = buildSnapshot(update, SettingsBlock{"lb", false, "liveLoad", false}, Tuning::defaults(), {},
                                  StreakInfo{}, "1.3.0", at("2026-03-03T07:00:02Z"));
    EXPECT_EQ(s.encode().value(), test::unavailableExampleText);
}

TEST(SnapshotBuilderTest, LiveBlocksOnlyWhileMonitoringTheNewestKnownFrame) {
    DayKey day{2026, 3, 2};
    PostureFrame known{exampleFrame()};
    PostureFrame unknown{UnknownFrame{UnknownReason::lowConfidence, 0.2, true, at("2026-03-02T14:05:08Z")}};
    EngineUpdate heldOnly = updateOf(monitoring, day, unknown);
    // The update's own frame is unknown while the held frame is known, and the live blocks still
    // stay empty, so only the update's own frame counts.
    heldOnly.heldFrame = known;
    struct Case {
        const char* name;
        EngineUpdate update;
        bool live;
    };
    const Case cases[] = {
        {"monitoring, known", updateOf(monitoring, day, known), true},
        {"paused, known", updateOf(RunState{RunState::Paused{PauseEnd{PauseEnd::UntilTomorrow{}}}}, day, known), false},
        {"low power, known", updateOf(RunState{RunState::LowPower{}}, day, known), false},
        {"monitoring, no frame", updateOf(monitoring, day), false},
        {"monitoring, unknown", updateOf(monitoring, day, unknown), false},
        {"monitoring, only the held frame known", heldOnly, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MCPSnapshot s = build(c.update);
        // current and frame are present or absent together.
        EXPECT_EQ(s.current.has_value(), c.live);
        EXPECT_EQ(s.frame.has_value(), c.live);
    }
}

TEST(SnapshotBuilderTest, ReferenceObjectAndDisplayFollowTheLoadAndUnit) {
    struct Case {
        double kg;
        const char* unit;
        const char* object;
        const char* display;
    };
    // 8.49 and 8.5 share the display 8.5 kg yet get different objects, so the object is chosen
    // from the raw load, not from the rounded text.
    for (auto c : {Case{8.49, "kg", "bowling_ball", "8.5 kg"}, Case{8.5, "kg", "watermelon", "8.5 kg"},
                   Case{15.62, "lb", "watermelon", "34 lb"}, Case{15.62, "LB", "watermelon", "16 kg"},
                   Case{16, "kg", "water_cooler_jug", "16 kg"}, Case{22, "kg", "seven_year_old", "22 kg"}}) {
        SCOPED_TRACE(c.kg);
        DerivedFrame f = exampleFrame();
        // 15.62 kg is about 34.4 lb, shown as 34 lb; the upper-case LB is not matched and falls
        // back to kilograms.
        f.loadKg = c.kg;
        MCPSnapshot s =
            build(updateOf(monitoring, {2026, 3, 2}, PostureFrame{f}), SettingsBlock{c.unit, true, "fatigue", true});
        ASSERT_TRUE(s.current);
        EXPECT_EQ(s.current->referenceObject, c.object);
        EXPECT_EQ(s.current->neckLoadDisplay, c.display);
    }
}

TEST(SnapshotBuilderTest, FrameBlockKeepsOnlyValidAnglesAndNamesTheLean) {
    DerivedFrame f = exampleFrame();
    // Only a Valid angle sets its valid flag and keeps its degrees; an Unavailable one is dropped
    // just like a low-confidence one.
    f.htYaw = GatedAngle{GatedAngle::Unavailable{}};
    f.htRoll = GatedAngle{GatedAngle::Valid{3.5}};
    f.patterns = DetectedPatterns{.forwardHead = false, .lean = LeanDirection::right, .shoulderTilt = true};
    MCPSnapshot s = build(updateOf(monitoring, {2026, 3, 2}, PostureFrame{f}));
    ASSERT_TRUE(s.frame);
    EXPECT_FALSE(s.frame->htYawValid);
    EXPECT_FALSE(s.frame->htYawDeg);
    EXPECT_TRUE(s.frame->htRollValid);
    EXPECT_EQ(s.frame->htRollDeg, 3.5);
    EXPECT_EQ(s.frame->lean, "right");
    EXPECT_FALSE(s.frame->forwardHead);
    EXPECT_TRUE(s.frame->shoulderTilt);
    // With no lean at all, the lean field is left absent rather than given a word.
    f.patterns.lean.reset();
    EXPECT_FALSE(build(updateOf(monitoring, {2026, 3, 2}, PostureFrame{f})).frame->lean);
}

TEST(SnapshotBuilderTest, FatigueFiguresRoundHalfAwayFromZero) {
    struct Case {
        double fatigue;
        double ratio;
        double highFatigue;
        std::int64_t index;
        std::int64_t headroom;
        std::int64_t ratioPct;
        std::int64_t high;
    };
    // NaN turns every figure into 0, while infinity saturates: the index and ratio reach the int64
    // maximum, and the headroom, 100 minus infinity, reaches the minimum.
    constexpr auto big = std::numeric_limits<std::int64_t>::max();
    // Index and headroom round half away from zero, e.g. 99.5 to 100 and 100 - 99.5 = 0.5 to 1,
    // and 0.125 gives 13 percent. The ratio is not capped, so 1.234 gives 123, while the threshold
    // 79.99 comes out as 79, dropping the fraction.
    for (auto c : {Case{42.5, 0.3649, 80, 43, 58, 36, 80}, Case{99.5, 0.125, 79.99, 100, 1, 13, 79},
                   Case{0, 0, 60, 0, 100, 0, 60}, Case{37.4, 1.234, 95, 37, 63, 123, 95},
                   Case{NAN, NAN, NAN, 0, 0, 0, 0}, Case{INFINITY, INFINITY, 80, big, -big - 1, big, 80}}) {
        SCOPED_TRACE(c.fatigue);
        EngineUpdate update = updateOf(monitoring, {2026, 3, 2});
        update.fatigue.fatigue = c.fatigue;
        update.fatigue.dailyLoadRatio = c.ratio;
        Tuning tuning;
        tuning.highFatigue = c.highFatigue;
        FatigueBlock block = build(update, kgSettings, tuning).fatigue;
        EXPECT_EQ(block.fatigueIndex, c.index);
        EXPECT_EQ(block.headroom, c.headroom);
        EXPECT_EQ(block.dailyLoadRatioPct, c.ratioPct);
        EXPECT_EQ(block.highThreshold, c.high);
        // Neither the rising rate nor the time to high is set in any of these cases.
        EXPECT_FALSE(block.risingPerHour);
        EXPECT_FALSE(block.etaToHighMin);
    }
}

TEST(SnapshotBuilderTest, TodayCountsWholeMinutesAndTheHealthyShare) {
    struct Case {
        int monitored;
        int healthy;
        int heavy;
        std::int64_t monitoredMin;
        std::int64_t healthyPct;
        std::int64_t heavyMin;
    };
    // Minutes are truncated, so 119 s gives 1 and 59 s gives 0. With nothing monitored, the
    // healthy share is 0 instead of a division by zero, and 1 or 2 of 3 seconds give 33 and 67
    // percent.
    for (auto c : {Case{119, 0, 59, 1, 0, 0}, Case{0, 5, 0, 0, 0, 0}, Case{2, 1, 0, 0, 50, 0},
                   Case{3, 1, 120, 0, 33, 2}, Case{3, 2, 0, 0, 67, 0}}) {
        SCOPED_TRACE(c.monitored);
        EngineUpdate update = updateOf(monitoring, {2026, 3, 2});
        update.todayLedger.monitoredSeconds = c.monitored;
        update.todayLedger.healthySeconds = c.healthy;
        update.todayLedger.heavySeconds = c.heavy;
        TodaySummaryBlock today = build(update).today;
        EXPECT_EQ(today.monitoredMin, c.monitoredMin);
        EXPECT_EQ(today.healthyPct, c.healthyPct);
        EXPECT_EQ(today.heavyMin, c.heavyMin);
        // avg_kg stays 0 in every case here.
        EXPECT_EQ(today.avgKg, 0);
    }
}

TEST(SnapshotBuilderTest, PeakComesFromTheUpdatesFatigueNotTheLedgers) {
    EngineUpdate update = updateOf(monitoring, {2026, 3, 2});
    update.todayLedger.fatigue.peak = PeakRecord{25, at("2026-03-02T10:00:00Z")};
    TodaySummaryBlock today = build(update).today;
    // The ledger's own peak is ignored, and the update's zeroed fatigue has none, so both peak
    // fields are absent.
    EXPECT_FALSE(today.peakKg);
    EXPECT_FALSE(today.peakAt);
}

TEST(SnapshotBuilderTest, StreakSettingsAndPendingRequestsAreCarriedAsGiven) {
    std::vector<PendingTuningRequest> pending{{"B", "high_fatigue", 70, "pending_user_approval"},
                                              {"A", "all", std::nullopt, "pending_user_approval"}};
    SettingsBlock settings{"stone", false, "liveLoad", true};
    MCPSnapshot s =
        buildSnapshot(updateOf(RunState{RunState::ScreenLocked{}}, {2026, 3, 2}), settings, Tuning::defaults(), pending,
                      StreakInfo{.current = 6, .best = 30}, "2.0", at("2026-03-02T14:05:09Z"));
    // The requests keep their given order, B before A, with no sorting.
    EXPECT_EQ(s.config.pendingRequests, pending);
    EXPECT_EQ(s.settings, settings);
    // Only the streak's current count reaches the today block.
    EXPECT_EQ(s.today.streakDays, 6);
    EXPECT_EQ(s.appVersion, "2.0");
    EXPECT_EQ(s.runState, "screen_locked");
}

TEST(SnapshotBuilderTest, TunablesUseTheirSnakeCaseNamesRangesAndSources) {
    Tuning tuning;
    tuning.heavyExitS = 12;
    tuning.sources[TuningKey::heavyExitS] = TuningSource::user;
    tuning.sources[TuningKey::highFatigue] = TuningSource::default_;
    MCPSnapshot s = build(updateOf(monitoring, {2026, 3, 2}), kgSettings, tuning);
    EXPECT_EQ(s.config.tunables.size(), 9u);
    // heavy_exit_s takes its value 12 and source user from the tuning, listed with the range 5 to
    // 30.
    EXPECT_EQ(s.config.tunables["heavy_exit_s"], (TunableEntry{12, {5, 30}, "user"}));
    EXPECT_EQ(s.config.tunables["high_fatigue"], (TunableEntry{80, {60, 95}, "default"}));
    // Left unset in a default Tuning, the personal threshold is still listed, as 12 with source
    // default.
    EXPECT_EQ(s.config.tunables["personal_threshold_kg"], (TunableEntry{12, {8, 25}, "default"}));
}

TEST(SnapshotBuilderTest, RunStatesAndCameraProblemsBecomeWords) {
    struct Case {
        RunState state;
        const char* word;
        std::optional<std::string> reason;
    };
    const Case cases[] = {
        {RunState{RunState::Away{at("2026-03-02T14:00:00Z")}}, "away", std::nullopt},
        {RunState{RunState::Paused{PauseEnd{PauseEnd::At{at("2026-03-02T15:00:00Z")}}}}, "paused", std::nullopt},
        {RunState{RunState::Unavailable{UnavailableReason{UnavailableReason::PermissionDenied{}}}}, "unavailable",
         "permission_denied"},
        {RunState{RunState::Unavailable{UnavailableReason{UnavailableReason::NoCamera{}}}}, "unavailable", "no_camera"},
        {RunState{RunState::Unavailable{UnavailableReason{UnavailableReason::CameraInUse{"Meet"}}}}, "unavailable",
         "camera_in_use"},
        {RunState{RunState::Uncalibrated{}}, "uncalibrated", std::nullopt},
        {RunState{RunState::Monitoring{}}, "monitoring", std::nullopt},
        {RunState{RunState::Clamshell{}}, "clamshell", std::nullopt},
        {RunState{RunState::ScreenLocked{}}, "screen_locked", std::nullopt},
        {RunState{RunState::LowPower{}}, "low_power", std::nullopt},
        {RunState{RunState::ReliefSession{}}, "relief_session", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        // Each state maps to one lowercase word, with CamelCase names split at underscores.
        EXPECT_EQ(runStateString(c.state), c.word);
        // Only unavailable states carry a reason, and camera_in_use leaves out the name held by
        // CameraInUse.
        EXPECT_EQ(unavailableReasonString(c.state), c.reason);
    }
}

}  // namespace
}  // namespace ostrel
