#pragma once
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Account/SignInWindowController.hpp"
#include "App/LaunchMode.hpp"
#include "App/StartRules.hpp"
#include "Calibration/CalibrationGuideWindowController.hpp"
#include "Dashboard/DashboardWindowController.hpp"
#include "DesignSystem/Timer.hpp"
#include "Domain/RunConditions.hpp"
#include "Engine/Devices/EngineSelection.hpp"
#include "Engine/Devices/RuntimeBuild.hpp"
#include "Foundation/Clock.hpp"
#include "Foundation/Executor.hpp"
#include "Nudge/L3NotificationController.hpp"
#include "Nudge/NudgePanelController.hpp"
#include "Onboarding/OnboardingWindowController.hpp"
#include "Onboarding/TeachingCardWindow.hpp"
#include "Settings/SettingsView/SettingsWindowController.hpp"

namespace ostrel {

class Analytics;
class AppSettings;
class AutoPoolStore;
class CalibrationStore;
class CameraConsent;
class CameraNotices;
class CameraPermission;
class CaptureDevice;
class ContextHintModel;
class ContextObservation;
class CrashReportingController;
class DayStore;
class ErrorReporter;
class LiveDesktop;
class MCPInboxWatcher;
class MCPSnapshotWriter;
class NudgeRouter;
class NudgeSettingsPush;
class PeekPreviewController;
class PreviewFeed;
class PostureCoordinator;
class SessionModel;
class StartupRetention;
class StatusItemController;
class SystemObservers;
class WindowRouter;

// The running application's root: it takes the launch path that main() chose, builds every long-lived object of
// the application in a fixed order, wires them together and keeps them until the process ends.
//
// Threads: a GUI-thread object. The engine and the telemetry each run on a serial executor of their own, and the
// GUI's store calls and the model loading run on one application worker executor; the dashboard reads the stored
// days on a reader executor of its own, so that it never waits behind the model loading. Work handed to those
// executors comes back as a queued call on the GUI thread; the GUI never waits for it.
class AppDelegate final : public QObject {
    Q_OBJECT
public:
    explicit AppDelegate(QObject* parent = nullptr);
    ~AppDelegate() override;

    // Follows the launch path: the status item first, then the camera probe, one fixture screen, or the
    // composition (queued, so it begins after this returns), and with the smoke check its timer. Once.
    void applicationDidFinishLaunching(LaunchPath path);

    // A later copy of the application asked this one to re-open: an open onboarding window comes forward,
    // otherwise a dashboard opens (once the composition has made a coordinator).
    void reopen();

    // The application is about to quit: the engine is asked to stop and save the day, without waiting. The engine
    // executor runs that job before the delegate lets it go. An engine still on its way is given up, here and as the
    // delegate goes, whether this came first or not: its end never waits for a model's build.
    void applicationWillTerminate();

    // Builds and starts the running application; once, on the GUI thread. The steps that wait for another
    // executor continue in a queued call when that work is done.
    void composeAndStart();

    // The posture model this installation ships, or a developer's exported package; nothing when none exists.
    static std::optional<std::filesystem::path> locateModel();

    bool pipelineStarted() const { return pipelineStart_.started(); }

    // Created on first use and shared by the composition and every window.
    AppSettings& appSettings();
    SessionModel& session();
    // The account session over another backend than the build's; before the composition only.
    void useSession(std::unique_ptr<SessionModel> session);
    // Whether this process holds the data folder's lock, and so is the one writer of its day files; before the
    // composition only.
    void setHoldsDataFolderLock(bool held) { holdsDataFolderLock_ = held; }
    // A test seam: `gate` runs on the application worker just before the engine is built there, and the engine's
    // parts arrive only after it returns, so a test can act while the engine is on its way and then let it come.
    // Before the composition only.
    void holdEngineUntil(std::function<void()> gate) {
        if (!composed_) engineGate_ = std::move(gate);
    }
    // A test seam: a handle on the build of the engine's runtime, which the quit and the delegate's end give up. A
    // test may run a build of its own through it from the gate above, which the application worker then waits for as
    // it waits for the model's.
    RuntimeBuild runtimeBuild() const { return runtimeBuild_; }

    // What the composition has put together so far, for checks of its order.
    bool onboardingComposed() const { return onboardingComposed_; }
    bool systemObserversStarted() const { return systemObservers_ != nullptr; }
    bool nudgeRoutingStarted() const { return nudgeRouter_ != nullptr; }

signals:
    // The coordinator exists: popovers opened before it follow it from now on.
    void coordinatorReady();

private:
    // The composition's stages; each begins once the work the previous one waits for is done.
    void buildEngine();
    void reportEngine(EngineSelection selection);
    void wireEngine();
    void decideRetention();
    void applyRetention();
    void restoreSession();
    void finishComposition();
    void openOnboarding(bool profileStored);

    // The status item's menu, settings and popover, wired before the engine is there; then its coordinator.
    void wireStatusItem();
    void attachStatusItem();
    void startMcpLink();
    // The window routes, through one router made at first use (after the composition has begun).
    WindowRouter& router();
    void openRecalibration();
    void openDashboard();
    void openSettings(SettingsTab tab);
    // Screens and cameras re-checking the recalibration hint.
    void startContextObservers();
    void reevaluateContext();
    // After a successful calibration: the hint stores this camera and these displays, then re-checks.
    void recordCalibrationContext();
    // The nudge settings to the engine, now and after each turn in which they changed; once.
    void pushNudgeSettings();
    // Every update the coordinator takes to the nudge card, the notification and the unload flash; once.
    void observeNudges(PostureCoordinator& coordinator);
    // Pieces that later parts of the application fill in; they do nothing yet.
    void observeStateChanges(PostureCoordinator& coordinator);
    void runCameraProbe();
    void showFixture(const std::string& name);

    void startSystemObservers();
    void scheduleCalibrationProbe();
    void runSmokeCheck();
    bool statusItemInstalled() const;

    // Whether the camera question has an answer, as the launch sees it (end-to-end runs count as consented).
    CameraAuthorization cameraAuthorization();

    // Runs `then` on the GUI thread once every job posted to `executor` so far has run.
    void afterJobsOn(Executor& executor, std::function<void()> then);
    // Runs `then` on the GUI thread (queued, never right away).
    void onGuiThread(std::function<void()> then);

    const Clock& clock_;
    TimerFactory& timers_;

    // The executors come first: everything below may post to them, and the destructor stops them before the rest
    // goes.
    std::unique_ptr<SerialExecutor> engineExecutor_;
    std::unique_ptr<SerialExecutor> telemetryExecutor_;
    std::unique_ptr<SerialExecutor> workerExecutor_;
    std::unique_ptr<SerialExecutor> readerExecutor_;

    std::unique_ptr<StatusItemController> statusItemController_;
    std::unique_ptr<PostureCoordinator> coordinator_;
    std::unique_ptr<MonitoringPipeline> pipeline_;
    std::unique_ptr<SystemObservers> systemObservers_;
    OnboardingWindowController onboardingWindow_;
    QPointer<QWidget> fixtureOnboardingWindow_;
    std::unique_ptr<TeachingCardWindow> teachingCardFixture_;
    std::unique_ptr<DashboardWindowController> dashboardFixture_;
    DashboardWindowController dashboardWindow_;
    SettingsWindowController settingsWindow_;
    CalibrationGuideWindowController calibrationGuideWindow_;
    std::unique_ptr<ContextHintModel> contextHint_;
    std::unique_ptr<ContextObservation> contextObservation_;
    std::unique_ptr<NudgeRouter> nudgeRouter_;
    std::unique_ptr<NudgeSettingsPush> nudgePush_;
    std::unique_ptr<WindowRouter> router_;
    NudgePanelController nudgePanel_;
    L3NotificationController l3Controller_;
    std::unique_ptr<MCPSnapshotWriter> mcpWriter_;
    std::unique_ptr<MCPInboxWatcher> mcpInbox_;
    std::shared_ptr<Analytics> analytics_;
    std::unique_ptr<ErrorReporter> errorReporter_;
    std::unique_ptr<CrashReportingController> crashReporting_;
    std::unique_ptr<AppSettings> appSettings_;
    std::unique_ptr<SessionModel> session_;
    SignInWindowController signInWindow_;
    std::shared_ptr<DayStore> dayStore_;
    // The start-up's deletion of old days, while it waits for the settings to settle.
    std::unique_ptr<StartupRetention> startupRetention_;
    // A keep period was chosen in Settings: the start-up deletes nothing by what it reads.
    bool keepPeriodChosen_ = false;
    TeachingCardWindow teachingCard_;
    PipelineStartOnce pipelineStart_;
    std::optional<RunState> lastLoggedState_;

    // What the composition carries from one stage to the next.
    std::filesystem::path support_;
    bool endToEnd_ = false;
    bool holdsDataFolderLock_ = false;
    std::function<void()> engineGate_;
    // The engine's runtime on its way; the quit gives it up.
    RuntimeBuild runtimeBuild_;
    std::string deviceID_;
    std::string appVersion_;
    DayKey today_;
    bool onboardingComplete_ = false;
    std::shared_ptr<CalibrationStore> calibrationStore_;
    std::shared_ptr<AutoPoolStore> autoPool_;
    std::shared_ptr<CaptureDevice> camera_;
    std::shared_ptr<PresenceSampling> presence_;
    // What the simulated runtime plays when no model runs.
    SimScenario fallbackScenario_{SimScenario::TypicalAfternoon{}};

    // The desktop behind the system observers and the camera permission; made early in the composition, so that
    // the first answers of the desktop services are in by the time the observers start.
    std::unique_ptr<CameraConsent> cameraConsent_;
    std::unique_ptr<CameraNotices> cameraNotices_;
    std::unique_ptr<CameraPermission> cameraPermission_;
    std::unique_ptr<LiveDesktop> liveDesktop_;
    // The camera preview every popover's live peek shares.
    std::unique_ptr<PeekPreviewController> peekPreview_;
    // The camera picture of the interface, fed by the engine's capture (none over simulated inputs).
    std::unique_ptr<PreviewFeed> previewFeed_;

    bool launched_ = false;
    bool composed_ = false;
    bool onboardingComposed_ = false;
};

}  // namespace ostrel
