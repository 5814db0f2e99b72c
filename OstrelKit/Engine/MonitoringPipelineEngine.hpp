#pragma once
// The pipeline's state and steps, shared by its sources. Not for use outside the pipeline.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "Domain/Accrual.hpp"
#include "Domain/Bucket.hpp"
#include "Domain/Conditioning.hpp"
#include "Domain/Presence.hpp"
#include "Domain/Tuning.hpp"
#include "Engine/MonitoringPipeline.hpp"
#include "Foundation/Fifo.hpp"

namespace ostrel {

struct MonitoringPipeline::Engine : std::enable_shared_from_this<Engine> {
    // Length of the saving minute, seconds.
    static constexpr double saveMinuteS = 60;
    // A gap between frames longer than this restarts the model window, seconds.
    static constexpr double frameGapResetS = 1.0;
    // Frame time assumed for the first frame of a run: one frame at the capture rate.
    static constexpr double firstFrameDtS = 1.0 / Tuning::captureFps;
    // An active nudge is answered "unloaded" by itself when the posture is good within this time.
    static constexpr double autoUnloadWithinS = 30;
    // A timed pause is compared with the wall clock at least this often.
    static constexpr double pauseCheckEveryS = 30;

    Engine(Dependencies dependencies, Tuning tuning, std::string deviceID, DayKey today);

    // ---- fixed collaborators ----
    const std::shared_ptr<PostureModelRuntime> runtime;
    const std::shared_ptr<CaptureDevice> camera;
    const std::shared_ptr<PresenceSampling> presence;
    const std::shared_ptr<DayStore> dayStore;
    const std::shared_ptr<CalibrationStore> calibrationStore;
    const std::shared_ptr<AutoPoolStore> autoPool;  // may be empty: no pool on disk
    const std::shared_ptr<Analytics> analytics;     // may be empty: nothing recorded
    const Clock& clock;
    const Calendar& calendar;
    Executor& executor;
    const std::string deviceID;

    // ---- engine state (touched by executor jobs only) ----
    Tuning tuning;
    RunConditions conditions = RunConditions::initial();
    CapturePolicy capturePolicy{
        CapturePolicy::Off{CaptureOffReason{CaptureOffReason::Unavailable{UnavailableReason{UnavailableReason::NoCamera{}}}}}};
    int captureEpoch = 0;
    std::optional<CalibrationProfile> calibration;
    EMAState ema;
    RecoveryGateState recovery;
    DisplayHoldState displayHold;
    std::optional<PresenceState> presenceState;
    HeavyDwellState dwell;
    FatigueState fatigue;
    AccrualState accrual;
    DayLedger ledger;
    NudgeLedger nudgeLedger;
    std::optional<BurstSchedule> burst;
    std::optional<Instant> lastFrameAt;
    int frameTick = 0;
    double pendingInferDt = 0;
    std::int64_t lastSavedMinute = -1;
    std::optional<PostureFrame> lastPublishedFrame;
    std::optional<std::vector<CalibrationSample>> calibrationSamples;
    CalibrationDone calibrationDone;
    SlouchDone slouchDone;
    std::vector<CalibrationSample> autoWindowSamples;
    std::vector<BaselineWindow> autoPoolCache;
    std::optional<OpenBucket> openBucket;
    std::optional<double> pendingUnloadFlash;
    bool focusActive = false;
    bool contextMismatchActive = false;
    NudgeSettingsSnapshot nudgeSettings;
    std::optional<QuietHours> quietHours;

    // Profiles decided by a run and waiting for their adoption job; an automatic profile is not
    // adopted over them.
    int completionsPending = 0;
    // The timed pause being watched: its generation, end and the pending check.
    std::optional<std::int64_t> watchedPauseGeneration;
    std::optional<Instant> watchedPauseEnd;
    std::optional<std::uint64_t> pauseCheckTimer;
    // Start of the rest (away or screen locked) in progress, settled when the rest ends.
    std::optional<Instant> restStart;
    bool started = false;
    bool stopped = false;

    // ---- hand-offs between threads ----
    Fifo<RunEvent> events;
    std::atomic<bool> eventsFlowing{false};
    std::atomic<bool> frameDrainPosted{false};
    EngineUpdateSlot updates;

    // ---- lifecycle and events (MonitoringPipeline.cpp) ----
    void start();
    void shutdown();
    void enqueue(RunEvent event);
    void scheduleEventDrain();
    void drainEvents();
    void scheduleFrameDrain();
    void drainOneFrame();
    void applyEvent(const RunEvent& event);
    void reconcileCapture();
    void watchPause(const RunEvent& event, Instant now);
    void checkPause();
    void followRest(Instant now);
    // Takes over a stored ledger of the current day: its fatigue, and its time totals as the accrual.
    void continueLedger(DayLedger stored);

    // ---- the frame step (MonitoringPipelineFrame.cpp) ----
    void process(const ModelInputFrame& frame);
    PostureFrame deriveFrame(const ModelOutput& output, bool present);
    double heavyThresholdKg() const;
    void autoUnload(const PostureFrame& frame, Instant now);
    void trackNudgeShown(const NudgeDecision& decision, const PostureFrame& frame, double thresholdKg, Instant now);
    void trackNudgeAction(NudgeOutcome outcome, const NudgeActionMetrics& metrics, Instant at);

    // ---- calibration runs and the automatic baseline (MonitoringPipelineCalibration.cpp) ----
    void runCalibration(CalibrationDone done);
    void captureSlouch(SlouchDone done);
    void collectCalibration(const ModelOutput& output, bool present, Instant at);
    void collectAutoWindow(const ModelOutput& output, bool present, Instant at);
    // Adopts the profile in a job of its own, then runs `then`.
    void adoptLater(CalibrationProfile profile, std::function<void()> then);
    void completeCalibration(const CalibrationProfile& profile);
    // Answers waiting runs with failure(unstable) (at shutdown).
    void failWaitingRuns();

    // ---- day, persistence, publishing (MonitoringPipelineDay.cpp) ----
    void rolloverLedger(DayKey day);
    // Appends the open bucket, if any, to today's ledger as a closed one.
    void closeOpenBucket();
    void persist(bool force, Instant minuteOf);
    void publishTick(const std::optional<PostureFrame>& frame, const std::optional<PostureFrame>& held,
                     const std::optional<NudgeDecision>& nudge);
    void publish(const std::optional<PostureFrame>& frame, const std::optional<PostureFrame>& held,
                 const std::optional<NudgeDecision>& nudge);
    void resetAllData();

    // ---- commands (MonitoringPipelineCommands.cpp) ----
    void applyNudgeSettings(const NudgeSettingsSnapshot& settings, const std::optional<QuietHours>& hours);
    void recordNudgeOutcome(NudgeOutcome outcome);
    Result<Tuning, TuningError> applyPatch(const TuningPatch& patch);
};

}  // namespace ostrel
