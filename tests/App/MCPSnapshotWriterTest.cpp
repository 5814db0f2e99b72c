/*
 * Drives MCPSnapshotWriter over a real coordinated pipeline with a fake clock, a manual worker and
 * a file seam that records each atomic write together with the clock time it happened at.
 * WriterRig wires these together. A test moves the clock, publishes an engine update or flips a
 * setting, then settles so the writer's step and its queued worker jobs run. A table of timing
 * cases checks which steps write a snapshot or the disabled marker under the one-second rule and
 * the MCP switch. Further tests cover settings carried into the next write, the file mode after a
 * launch-time marker rewrite, streak and tuning data arriving one write late, and a writer
 * destroyed while its answers are still queued.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "CoordinatedPipeline.hpp"
#include "MCP/MCPSnapshotWriter.hpp"
#include "MCPShared/MCPSnapshot.hpp"
#include "Settings/AppSettings.hpp"
#include "Settings/SettingsStore.hpp"
#include "TempDir.hpp"

namespace ostrel::test {
namespace {

// The real file system, noting every replacement with the writer's clock at that moment.
class RecordingFiles final : public FileSystem {
public:
    explicit RecordingFiles(const Clock& clock) : clock_(clock) {}
    // The write is recorded before the base class runs, so a write that then fails still appears
    // in the list; the stamp is the fake clock's time.
    FileResult writeAtomically(const std::filesystem::path& path, std::string_view bytes) override {
        writes.push_back({clock_.now(), std::string(bytes)});
        return FileSystem::writeAtomically(path, bytes);
    }
    struct Write {
        Instant at;
        std::string bytes;
        // Only bytes exactly equal to disabledMarker count as the marker; any snapshot JSON does
        // not.
        bool isMarker() const { return bytes == MCPSnapshot::disabledMarker; }
    };
    std::vector<Write> writes;

private:
    // Held by reference; in WriterRig the clock is declared before the recorder, so it outlives
    // it.
    const Clock& clock_;
};

// A writer over a real pipeline and coordinator, with its own wall clock, worker and recording file seam.
struct WriterRig {
    static constexpr double startUnixS = 1'772'445'600;  // 2026-03-02T10:00:00Z

    // Members are built before this body runs, so the switch is set on real settings before any
    // writer exists; the writer comes later in emplaceWriter.
    explicit WriterRig(bool mcpOn) { settings.setMcpEnabled(mcpOn); }

    // Creates the writer; its first step has run, its answers and file writes are still queued.
    void emplaceWriter() {
        // The writer gets the rig's worker, clock and recording files, so its scheduled work, its
        // timing and every write stay under the test's control; "1.4.0" is the appVersion later
        // checked in the snapshot.
        writer.emplace(*engine.coordinator, settings, engine.harness.dayStore, worker, snapshotPath, "1.4.0", clock,
                       files);
    }
    void create() {
        emplaceWriter();
        settle();
    }
    // Passing the worker lets its queued jobs run as well; engine.settle() alone leaves them
    // waiting, which the streak test relies on.
    void settle() { engine.settle(&worker); }
    // Moves the writer's clock to `s` seconds after the start (in whole milliseconds, so 5 × 0.2 is 1.0).
    void at(double s) {
        // Negative offsets model a clock set back, e.g. at(-30) sets the clock 30000 ms before the
        // start.
        clock.set(instantFromUnixSeconds(startUnixS) + std::chrono::milliseconds(std::llround(s * 1000)));
    }
    // The inverse of at: turns a recorded write time back into seconds after the start, for
    // comparison with expected tables.
    double secondsOf(Instant t) const { return secondsBetween(instantFromUnixSeconds(startUnixS), t); }
    MCPSnapshot lastSnapshot() const {
        // Requires at least one recorded write. A decode failure fails the test, and a default
        // snapshot is returned so later checks still run.
        auto decoded = MCPSnapshot::decode(files.writes.back().bytes);
        EXPECT_TRUE(decoded.ok());
        return decoded.ok() ? decoded.value() : MCPSnapshot{};
    }

    CoordinatedPipeline engine;
    TempDir dir;
    // The settings file lives in this rig's temp dir, so each rig starts from fresh settings; dir
    // is declared first so its path exists here.
    AppSettings settings{openSettingsFile(QString::fromStdString((dir.path() / "settings.ini").string()))};
    FakeClock clock{instantFromUnixSeconds(startUnixS)};
    ManualExecutor worker{clock};
    RecordingFiles files{clock};
    // Nested below the temp dir; the launch-marker test creates these directories itself before
    // planting a file.
    std::filesystem::path snapshotPath = dir.path() / "support" / "mcp" / "snapshot.json";
    // Optional so a test can prepare stores before building the writer and can destroy it early
    // with reset.
    std::optional<MCPSnapshotWriter> writer;
};

// offAndOnInOneTurn flips the switch twice before any settle, so the writer only sees the net
// state.
enum class Act { update, mcpOn, mcpOff, offAndOnInOneTurn, unitLb };
struct Step {
    double atS;
    Act act;
};
// One observed write: seconds after the start, rounded to milliseconds, and whether it was the
// marker.
struct Written {
    double atS;
    bool marker;
    bool operator==(const Written&) const = default;
};
struct TimingCase {
    const char* name;
    bool mcpOnAtLaunch;
    std::vector<Step> steps;
    std::vector<Written> expected;
};

std::ostream& operator<<(std::ostream& out, const Written& w) {
    return out << (w.marker ? "marker@" : "snapshot@") << w.atS;
}

std::vector<Step> updatesEvery(double periodS, double untilS) {
    std::vector<Step> steps;
    // The 1e-9 slack keeps the last step when i × periodS lands a hair above untilS;
    // updatesEvery(0.2, 3.0) gives 15 steps, 0.2 through 3.0.
    for (int i = 1; i * periodS <= untilS + 1e-9; ++i) steps.push_back({i * periodS, Act::update});
    return steps;
}

TEST(MCPSnapshotWriterTest, WritesFollowTheOneSecondRuleAndTheSwitch) {
    // In the set-back case, the write at 1.5 blocks the updates at 0.2 and -30, and 2.4 is only
    // 0.9 s past it. 2.5 is exactly one second later and writes. In the switch case, off at 0.3
    // writes the marker, the update at 0.5 writes nothing while off, on at 0.6 writes at once, and
    // the update at 3.0 writes nothing after off at 1.0.
    const TimingCase cases[] = {
        {"updates at +0.4 and +0.8 after a write are dropped, with no trailing write",
         true,
         {{0.4, Act::update}, {0.8, Act::update}},
         {{0, false}}},
        {"updates every 0.2 s write at the first one a second after the last write",
         true,
         updatesEvery(0.2, 3.0),
         {{0, false}, {1.0, false}, {2.0, false}, {3.0, false}}},
        {"a clock set back writes nothing until it is a second past the last write",
         true,
         {{1.5, Act::update}, {0.2, Act::update}, {-30, Act::update}, {2.4, Act::update}, {2.5, Act::update}},
         {{0, false}, {1.5, false}, {2.5, false}}},
        {"off writes the marker once; on writes at once, even within a second of the last snapshot",
         true,
         {{0.3, Act::mcpOff},
          {0.5, Act::update},
          {0.6, Act::mcpOn},
          {0.9, Act::update},
          {1.0, Act::mcpOff},
          {3.0, Act::update}},
         {{0, false}, {0.3, true}, {0.6, false}, {1.0, true}}},
        {"launch with MCP off writes the marker, later updates nothing",
         false,
         {{0.5, Act::update}, {2.0, Act::update}},
         {{0, true}}},
        {"off and on again before the step runs is one step that sees MCP on",
         true,
         {{0.5, Act::offAndOnInOneTurn}, {1.2, Act::update}},
         {{0, false}, {1.2, false}}},
        {"a change of the unit alone writes nothing", true, {{1.5, Act::unitLb}}, {{0, false}}},
    };
    for (const TimingCase& c : cases) {
        SCOPED_TRACE(c.name);
        WriterRig rig(c.mcpOnAtLaunch);
        // create settles as well, so the launch write (snapshot or marker) is stamped at 0 before
        // any step.
        rig.create();
        for (const Step& step : c.steps) {
            // The clock moves before the act, so any write it triggers carries the step's time.
            rig.at(step.atS);
            switch (step.act) {
                case Act::update:
                    rig.engine.publishUpdate();
                    break;
                case Act::mcpOn:
                    rig.settings.setMcpEnabled(true);
                    break;
                case Act::mcpOff:
                    rig.settings.setMcpEnabled(false);
                    break;
                case Act::offAndOnInOneTurn:
                    rig.settings.setMcpEnabled(false);
                    rig.settings.setMcpEnabled(true);
                    break;
                case Act::unitLb:
                    rig.settings.setUnit(WeightUnit::lb);
                    break;
            }
            // Settling after each step runs its write at that step's time; without it, consecutive
            // acts would merge into one turn.
            rig.settle();
        }
        std::vector<Written> written;
        for (const auto& w : rig.files.writes)
            written.push_back({std::round(rig.secondsOf(w.at) * 1000) / 1000, w.isMarker()});
        EXPECT_EQ(written, c.expected);
        // Stops the case before back() is read on an empty list.
        ASSERT_FALSE(rig.files.writes.empty());
        EXPECT_EQ(readAll(rig.snapshotPath), rig.files.writes.back().bytes);  // the file holds the last write
    }
}

// Settings changes alone add no write, but the next write after an update carries their current
// values.
TEST(MCPSnapshotWriterTest, TheNextWriteCarriesSettingsChangedMeanwhile) {
    WriterRig rig(true);
    rig.create();
    EXPECT_EQ(rig.lastSnapshot().settings.unit, "kg");
    rig.settings.setUnit(WeightUnit::lb);
    rig.settings.setMenuBarNumber(MenuNumber::liveLoad);
    rig.settle();
    // Only the launch write so far: the unit and menu number changes queued nothing.
    ASSERT_EQ(rig.files.writes.size(), 1u);
    // One second after the launch write, so this update is allowed to write.
    rig.at(1.0);
    rig.engine.publishUpdate();
    rig.settle();
    ASSERT_EQ(rig.files.writes.size(), 2u);
    const SettingsBlock block = rig.lastSnapshot().settings;
    EXPECT_EQ(block.unit, "lb");
    EXPECT_EQ(block.menuBarNumber, "liveLoad");
    EXPECT_FALSE(block.monitoring);  // the engine is uncalibrated
    EXPECT_EQ(rig.lastSnapshot().appVersion, "1.4.0");
    EXPECT_TRUE(rig.lastSnapshot().config.pendingRequests.empty());
}

TEST(MCPSnapshotWriterTest, LaunchWithMcpOffRewritesTheMarkerPrivately) {
    WriterRig rig(false);
    std::filesystem::create_directories(rig.snapshotPath.parent_path());
    writeAll(rig.snapshotPath, std::string(MCPSnapshot::disabledMarker));
    // The permissions are widened first, so the 0600 check shows the writer's replacement set the
    // mode, rather than the old file being kept.
    std::filesystem::permissions(rig.snapshotPath, std::filesystem::perms(0644));
    rig.create();
    // The file already held the marker, yet it is written once more.
    ASSERT_EQ(rig.files.writes.size(), 1u);
    EXPECT_EQ(readAll(rig.snapshotPath), R"({"disabled":true})");
    EXPECT_EQ(modeOf(rig.snapshotPath), 0600u);
    // A leftover entry with the .tmp- prefix would mean the atomic replacement left a temporary
    // behind.
    for (const auto& entry : std::filesystem::directory_iterator(rig.snapshotPath.parent_path()))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".tmp-")) << "a temporary left: " << entry.path();
}

// Two qualifying days before today: a streak of 2 once loaded.
void storeTwoGoodDays(PipelineHarness& h) {
    // back = 1 and 2 give yesterday and the day before; each ledger has 3600 monitored and 3600
    // healthy seconds.
    for (int back = 1; back <= 2; ++back) {
        const CivilDate date = addDays(h.today().civil(), -back);
        DayLedger day = DayLedger::fresh("device-1", DayKey::from(date), FatigueState::zero(DayKey::from(date)));
        day.monitoredSeconds = 3600;
        day.healthySeconds = 3600;
        // A fatal assertion in a void helper only returns from the helper, but gtest still marks
        // the test failed.
        ASSERT_TRUE(h.dayStore->save(day).ok());
    }
}

TEST(MCPSnapshotWriterTest, StreakAndTuningReachTheFileOneWriteLate) {
    WriterRig rig(true);
    storeTwoGoodDays(rig.engine.harness);
    rig.emplaceWriter();
    // The day's ledgers are read and the file is written on the worker, not on the GUI thread.
    EXPECT_EQ(rig.worker.pendingJobs(), 2u);
    EXPECT_TRUE(rig.files.writes.empty());
    rig.settle();

    // The first snapshot carries what the writer had at launch.
    MCPSnapshot first = rig.lastSnapshot();
    EXPECT_EQ(first.today.streakDays, 0);
    // Before any patch, every tunable reports source "default".
    for (const auto& [key, entry] : first.config.tunables) EXPECT_EQ(entry.source, "default") << key;
    EXPECT_EQ(first.config.tunables.at("personal_threshold_kg").value, 12);

    // A change made after the first write's refresh came back shows from the second write after it on.
    bool applied = false;
    // The patch to 14 is applied before the second write, yet that write still shows 12 from
    // default; 14 with source "mcp" first appears in the third write.
    rig.engine.coordinator->applyTuning(
        TuningPatch{.key = TuningKey::personalThresholdKg, .value = 14, .requestID = Uuid::random()},
        [&](const Result<Tuning, TuningError>& r) { applied = r.ok(); });
    rig.settle();
    ASSERT_TRUE(applied);

    rig.at(1.0);
    rig.engine.publishUpdate();
    rig.engine.settle();                      // the step runs, the worker waits
    EXPECT_EQ(rig.worker.pendingJobs(), 1u);  // the write only: no second load on the same day
    rig.settle();
    MCPSnapshot second = rig.lastSnapshot();
    // The streak loaded after the first write shows up now: 2, from the two stored days.
    EXPECT_EQ(second.today.streakDays, 2);
    EXPECT_EQ(second.config.tunables.at("personal_threshold_kg").value, 12);
    EXPECT_EQ(second.config.tunables.at("personal_threshold_kg").source, "default");

    // A further second on, so this update writes again.
    rig.at(2.0);
    rig.engine.publishUpdate();
    rig.settle();
    ASSERT_EQ(rig.files.writes.size(), 3u);
    MCPSnapshot third = rig.lastSnapshot();
    EXPECT_EQ(third.config.tunables.at("personal_threshold_kg").value, 14);
    EXPECT_EQ(third.config.tunables.at("personal_threshold_kg").source, "mcp");
}

TEST(MCPSnapshotWriterTest, AWriterGoneBeforeItsAnswersArriveIsLeftAlone) {
    WriterRig rig(true);
    rig.emplaceWriter();
    rig.engine.publishUpdate();
    rig.writer.reset();  // a step queued, a streak load and a tuning read outstanding
    // Settling after the reset runs the jobs the writer had queued: the launch write still lands,
    // and no further write follows.
    rig.settle();
    EXPECT_EQ(rig.files.writes.size(), 1u);
}

}  // namespace
}  // namespace ostrel::test
