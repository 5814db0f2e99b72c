#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Domain/Calibration.hpp"
#include "Domain/DayLedger.hpp"
#include "Domain/Nudge.hpp"
#include "Domain/RunConditions.hpp"
#include "Domain/Settings.hpp"
#include "Domain/Tuning.hpp"
#include "Engine/CaptureDevice.hpp"
#include "Engine/EngineUpdate.hpp"
#include "Engine/PostureModelRuntime.hpp"
#include "Foundation/Calendar.hpp"
#include "Foundation/Clock.hpp"
#include "Foundation/Executor.hpp"
#include "Foundation/Result.hpp"

namespace ostrel {

class Analytics;
class DayStore;
class CalibrationStore;
class AutoPoolStore;
struct SimScenario;

// The engine's main loop. It owns every piece of per-user engine state (run conditions, capture
// policy, calibration, smoothing and hold states, fatigue, today's ledger, the nudge ledger, the
// tunables and nudge settings), drives its frame source, presence sampler and model runtime, and
// publishes one EngineUpdate after every step into a slot that keeps only the newest one.
//
// Threads: every piece of state is touched only by jobs on the engine executor. Each public member
// may be called from any thread; it only posts a job (or, for submit, enqueues an event) and never
// blocks. A job runs to completion: store, runtime and sampler calls are plain calls made inside it.
// Completion callbacks run on the engine executor; callers hand results on to their own thread.
class MonitoringPipeline {
public:
    // Everything a pipeline is built over. All must be set, except autoPool (no pool on disk) and
    // analytics (no nudge events recorded). The clock, calendar and executor must outlive the pipeline.
    struct Dependencies {
        std::shared_ptr<PostureModelRuntime> runtime;
        std::shared_ptr<CaptureDevice> camera;
        std::shared_ptr<PresenceSampling> presence;
        std::shared_ptr<DayStore> dayStore;
        std::shared_ptr<CalibrationStore> calibrationStore;
        std::shared_ptr<AutoPoolStore> autoPool;
        std::shared_ptr<Analytics> analytics;
        const Clock* clock = &SystemClock::shared();
        const Calendar* calendar = &SystemCalendar::shared();
        Executor* executor = nullptr;
    };

    using CalibrationDone = std::function<void(Result<CalibrationProfile, CalibrationFailure>)>;
    using SlouchDone = std::function<void(Result<SlouchSample, CalibrationFailure>)>;

    // Reads no file and starts nothing; `today` is the day of the fresh ledger.
    MonitoringPipeline(Dependencies dependencies, Tuning tuning, std::string deviceID, DayKey today);
    // Stops listening to the frame source. Jobs already posted keep the engine state alive until they
    // have run; call shutdown() first to save the day.
    ~MonitoringPipeline();
    MonitoringPipeline(const MonitoringPipeline&) = delete;
    MonitoringPipeline& operator=(const MonitoringPipeline&) = delete;

    // A pipeline over a new simulated runtime that plays `scenario`.
    static std::unique_ptr<MonitoringPipeline> simulated(Dependencies dependencies, Tuning tuning,
                                                         std::string deviceID, DayKey today, SimScenario scenario);

    // The published updates; the application's coordinator is its one reader.
    EngineUpdateSlot& updates();

    // Enqueues a run event: never blocks, never drops while the pipeline runs, and events are applied
    // in the order submitted, one job at a time. Events submitted before start() wait and are applied
    // after its first reconciliation; events submitted after shutdown() are dropped.
    void submit(RunEvent event);

    // Loads the profile, the automatic-baseline pool and today's ledger, drives the camera to the
    // policy of the loaded conditions, then starts taking events and frames. Call once; later calls
    // do nothing.
    void start();
    // Stops the camera and the loops and, once started, saves the day, forced; a pipeline never started writes
    // nothing. `done` runs afterwards.
    void shutdown(std::function<void()> done = {});

    // Takes one baseline (10 s of model outputs). Answers after the profile is written and the update
    // that shows it is published, or at once with the failure; a run still waiting at shutdown gets
    // failure(unstable). `done` is called exactly once.
    void runCalibration(CalibrationDone done);
    // Takes one slouch reference (5 s) for the current profile; as runCalibration.
    void captureSlouch(SlouchDone done);
    // Adopts a profile: stores it, applies `calibrated` and publishes. `done` runs afterwards.
    void completeCalibration(CalibrationProfile profile, std::function<void()> done = {});
    void currentProfile(std::function<void(std::optional<CalibrationProfile>)> done);

    // Nudge settings and quiet hours, as the application's settings say; the first push with nudges
    // enabled stamps the nudge ledger's opt-in time.
    void apply(NudgeSettingsSnapshot settings, std::optional<QuietHours> quietHours);
    void currentTuning(std::function<void(Tuning)> done);
    void applyFocus(bool active);
    void setContextMismatchActive(bool active);
    // Books the user's answer to the active nudge, records its analytics and publishes.
    void recordNudgeOutcome(NudgeOutcome outcome, std::function<void()> done = {});
    // Changes one tunable (or restores its default); the new tuning or why the patch was refused.
    void apply(TuningPatch patch, std::function<void(Result<Tuning, TuningError>)> done);

    // Erases everything the engine learned and stored: profile, pool, day files, today's figures.
    void resetAllData(std::function<void()> done = {});

    struct Engine;

private:
    void post(std::function<void(Engine&)> job);

    std::shared_ptr<Engine> engine_;
};

}  // namespace ostrel
