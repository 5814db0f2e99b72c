#include "App/AppDelegate.hpp"

#include "App/BundleInfo.hpp"

#include <unistd.h>

#include <utility>

#include <QCoreApplication>

#include "Account/SessionModel.hpp"
#include "Account/SupabaseAuthService.hpp"
#include "Analytics/Analytics.hpp"
#include "Analytics/CrashReportingController.hpp"
#include "Analytics/ErrorReporter.hpp"
#include "App/CameraConsent.hpp"
#include "App/CameraNotices.hpp"
#include "App/CameraPermission.hpp"
#include "App/CameraProbe.hpp"
#include "App/ContextObservation.hpp"
#include "App/FixtureDisplay.hpp"
#include "App/LiveDesktop.hpp"
#include "App/ModelLocation.hpp"
#include "App/NudgeRouting.hpp"
#include "App/PostureCoordinator.hpp"
#include "App/StartupRetention.hpp"
#include "App/StateTrace.hpp"
#include "App/SystemObservers.hpp"
#include "App/WindowPresenters.hpp"
#include "App/WindowRouting.hpp"
#include "Calibration/ContextHintModel.hpp"
#include "DesignSystem/PreviewFeed.hpp"
#include "Engine/Devices/VideoDeviceMonitor.hpp"
#include "Foundation/Diagnose.hpp"
#include "MCP/MCPInboxWatcher.hpp"
#include "MCP/MCPSnapshotWriter.hpp"
#include "MCPShared/SupportFolder.hpp"
#include "MenuBar/MenuKeys.hpp"
#include "MenuBar/StatusItemController.hpp"
#include "Popover/LivePopoverView.hpp"
#include "Popover/PeekPreviewController.hpp"
#include "Settings/AppSettings.hpp"
#include "Settings/LaunchSettingsFolder.hpp"
#include "Settings/SettingsStore.hpp"
#include "Store/CalibrationStore.hpp"
#include "Store/DayStore.hpp"

namespace ostrel {

namespace {
// How long after launch the smoke check looks for the status item.
constexpr double smokeCheckDelayS = 0.5;
}  // namespace

AppDelegate::AppDelegate(QObject* parent)
    : QObject(parent),
      clock_(applicationClock()),
      timers_(QtTimerFactory::shared()),
      engineExecutor_(std::make_unique<SerialExecutor>()),
      telemetryExecutor_(std::make_unique<SerialExecutor>()),
      workerExecutor_(std::make_unique<SerialExecutor>()),
      readerExecutor_(std::make_unique<SerialExecutor>()) {}

AppDelegate::~AppDelegate() {
    // The engine's runtime still on its way is not waited for, with the quit's notice or without it: a first launch's
    // model build takes seconds, and the worker that waits for it is let go below. main() ends the process under it.
    runtimeBuild_.giveUp();
    // The settings and sign-in windows still open go first: they refer to the settings, the session, the day store,
    // the MCP inbox and the engine's parts, which go below and after.
    settingsWindow_.freeOpenWindows();
    signInWindow_.freeOpenWindows();
    // A delegate that goes without the quit's notice deletes nothing on its way out either.
    if (startupRetention_) startupRetention_->giveWay();
    // The GUI side lets go of the engine first; then each executor finishes its queue while everything its jobs
    // reach still exists: the engine's jobs reach the stores, the camera and the telemetry, the telemetry's jobs
    // reach the analytics hub and the error reporter.
    systemObservers_.reset();
    router_.reset();
    contextObservation_.reset();
    nudgeRouter_.reset();
    nudgePush_.reset();
    mcpInbox_.reset();
    mcpWriter_.reset();
    statusItemController_.reset();
    contextHint_.reset();
    coordinator_.reset();
    crashReporting_.reset();
    pipeline_.reset();
    engineExecutor_->drain();
    if (camera_) camera_->stop();
    engineExecutor_.reset();
    workerExecutor_.reset();
    readerExecutor_.reset();
    telemetryExecutor_.reset();
}

void AppDelegate::applicationDidFinishLaunching(LaunchPath path) {
    if (launched_) return;
    launched_ = true;
    // main() ends a yielding process before a delegate exists; should one get here, it shows nothing.
    if (path == LaunchPath::yieldToRunningCopy) return;
    // The status item comes first on every other path, so the icon shows before anything slower happens.
    statusItemController_ = std::make_unique<StatusItemController>(timers_, clock_);
    switch (path) {
        case LaunchPath::yieldToRunningCopy:
            return;
        case LaunchPath::cameraProbe:
            onGuiThread([this] { runCameraProbe(); });
            return;
        case LaunchPath::fixture:
            showFixture(fixtureName(processEnvironment()));
            return;
        case LaunchPath::compose:
        case LaunchPath::composeWithSmokeCheck:
            onGuiThread([this] { composeAndStart(); });
            break;
    }
    if (path == LaunchPath::composeWithSmokeCheck) timers_.singleShot(smokeCheckDelayS, [this] { runSmokeCheck(); });
}

void AppDelegate::reopen() {
    // Before the composition there is nothing to route to.
    if (composed_) router().reopen();
}

void AppDelegate::applicationWillTerminate() {
    // What the user asked of an engine that never arrived is said, since it will not be done.
    if (router_) router_->reportHeldOnQuit();
    // Posted, not awaited: the delegate drains the engine executor before it lets the engine go.
    if (pipeline_) pipeline_->shutdown();
    // An engine still on its way is not waited for: a first launch's model build takes seconds.
    runtimeBuild_.giveUp();
    // Nothing the user cannot get back happens on the way out.
    if (startupRetention_) startupRetention_->giveWay();
}

std::optional<std::filesystem::path> AppDelegate::locateModel() {
    return ostrel::locateModel(ModelPlaces::forExecutableIn(QCoreApplication::applicationDirPath().toStdString()));
}

AppSettings& AppDelegate::appSettings() {
    if (!appSettings_) appSettings_ = std::make_unique<AppSettings>(openApplicationSettings());
    return *appSettings_;
}

SessionModel& AppDelegate::session() {
    if (!session_) {
        // Without a backend address and key in this build there is no service, and the session stays a guest.
        const BundleInfo& bundle = BundleInfo::main();
        session_ = std::make_unique<SessionModel>(SupabaseAuthService::create(
            {bundle.value(BundleInfo::supabaseUrlKey), bundle.value(BundleInfo::supabaseAnonKeyKey)}));
    }
    return *session_;
}

void AppDelegate::useSession(std::unique_ptr<SessionModel> session) {
    if (!composed_) session_ = std::move(session);
}

void AppDelegate::runSmokeCheck() {
    const bool installed = statusItemInstalled();
    diagnose("OSTREL_SMOKE", installed ? "statusItem OK" : "statusItem MISSING");
    // At once, skipping the program's ending: the engine's threads may be busy, and nothing here is worth saving. Only
    // the launch's private settings folder, which that ending would remove, goes first.
    removeLaunchSettingsFolder();
    ::_exit(installed ? 0 : 1);
}

bool AppDelegate::statusItemInstalled() const {
    return statusItemController_ && statusItemController_->isInstalledInMenuBar();
}

void AppDelegate::wireStatusItem() {
    // The camera picture every popover, the onboarding and the guide share.
    peekPreview_ = std::make_unique<PeekPreviewController>(previewFeed_.get(), [this] {
        return cameraPermission_ && cameraPermission_->authorized() && VideoDeviceMonitor::devicesPresent();
    });
    if (!statusItemController_) return;
    const QPointer<AppDelegate> self(this);
    auto openRecalibration = [self] {
        if (self) self->openRecalibration();
    };
    auto openDashboard = [self] {
        if (self) self->openDashboard();
    };
    auto openGeneralSettings = [self] {
        if (self) self->openSettings(SettingsTab::general);
    };
    auto openCameraSettings = [self] {
        if (self) self->openSettings(SettingsTab::calibration);
    };
    // Pauses go through the router: one chosen before the engine's parts arrived is carried out when they do.
    auto pause = [self](EngineAction choice, PauseEnd end) {
        if (self) self->router().pause(choice, end);
    };
    statusItemController_->setCallbacks({.onRecalibrate = openRecalibration,
                                         .onDashboard = openDashboard,
                                         .onSettings = openGeneralSettings,
                                         .onPause = pause});
    // Settings… and Quit answer their keys in every window, and while the menu is open.
    new MenuKeys(statusItemController_->menu());
    statusItemController_->setAppSettings(&appSettings());
    // Each opening of the popover makes the live popover anew over the coordinator and the recalibration hint;
    // one opened before the engine is there starts on the starting card and follows the coordinator once it exists.
    statusItemController_->setPopoverContent(
        [this, openRecalibration, openDashboard, openGeneralSettings, openCameraSettings](QWidget* parent) {
            auto* view = new LivePopoverView({.coordinator = coordinator_.get(),
                                              .peekPreview = peekPreview_.get(),
                                              .onDashboard = openDashboard,
                                              .onSettings = openGeneralSettings,
                                              .onNotifyMe = [] {},
                                              .onRecalibrate = openRecalibration,
                                              .onCameraSettings = openCameraSettings,
                                              .contextHint = contextHint_.get(),
                                              .initialNotifyOptedIn = false,
                                              .timers = &timers_,
                                              .clock = &clock_},
                                             parent);
            if (!coordinator_) {
                connect(this, &AppDelegate::coordinatorReady, view,
                        [this, view] { view->attach(*coordinator_, contextHint_.get()); });
            }
            return static_cast<QWidget*>(view);
        });
}

void AppDelegate::attachStatusItem() {
    if (statusItemController_) {
        statusItemController_->setCoordinator(coordinator_.get());
        statusItemController_->observeLatest();
    }
    emit coordinatorReady();
}

void AppDelegate::startMcpLink() {
    mcpWriter_ = std::make_unique<MCPSnapshotWriter>(*coordinator_, appSettings(), dayStore_, *workerExecutor_,
                                                     support_ / "mcp" / "snapshot.json", appVersion_, clock_);
    mcpInbox_ = std::make_unique<MCPInboxWatcher>(*coordinator_, appSettings(), support_ / "mcp");
    mcpInbox_->start(MCPInboxWatcher::pollIntervalS);
    // The engine's parts are all there: settings windows opened earlier take the coordinator and the watcher in
    // one hand-over, a recalibration asked for earlier opens its guide, an early dashboard follows the engine.
    router().partsArrived();
}

WindowRouter& AppDelegate::router() {
    if (router_) return *router_;
    const QPointer<AppDelegate> self(this);
    WindowRouter::Parts parts{
        .settings = appSettings(),
        .coordinator = [this] { return coordinator_.get(); },
        .dayStore = [this] { return dayStore_.get(); },
        .startingUpdate = [this] { return PostureCoordinator::initialUpdate(today_, deviceID_); },
        .contextHint = [this] { return contextHint_.get(); },
        .mcpInbox = [this] { return mcpInbox_.get(); },
        .session = [this]() -> SessionModel& { return session(); },
        .l3Controller = &l3Controller_,
        .worker = *workerExecutor_,
        .dayReads = *readerExecutor_,
        .calibrationStore = [this] { return calibrationStore_; },
        .supportFolder = [] { return resolveSupportFolder(); },
        .switchAnalyticsOff =
            [self] {
                if (self && self->analytics_) self->analytics_->setEnabled(false, {}, self->clock_.now());
            },
        .onCalibrated =
            [self] {
                if (self) self->recordCalibrationContext();
            },
        .clock = clock_,
    };
    WindowRouter::Presenters presenters = windowPresenters({.settings = settingsWindow_,
                                                            .dashboard = dashboardWindow_,
                                                            .guide = calibrationGuideWindow_,
                                                            .signIn = signInWindow_,
                                                            .onboarding = onboardingWindow_,
                                                            .preview = [this] { return peekPreview_.get(); }});
    router_ = std::make_unique<WindowRouter>(std::move(parts), std::move(presenters));
    return *router_;
}

void AppDelegate::openRecalibration() {
    router().openRecalibration();
}

void AppDelegate::openDashboard() {
    router().openDashboard();
}

void AppDelegate::openSettings(SettingsTab tab) {
    router().openSettings(tab);
}

void AppDelegate::startContextObservers() {
    contextObservation_ = std::make_unique<ContextObservation>(cameraNotices_.get(), [this] { reevaluateContext(); });
    contextObservation_->start();
}

void AppDelegate::reevaluateContext() {
    if (contextHint_) contextHint_->reevaluate();
}

void AppDelegate::recordCalibrationContext() {
    if (contextHint_) contextHint_->recordCalibrationContext();
    reevaluateContext();
}

void AppDelegate::pushNudgeSettings() {
    // Without a pipeline no nudge settings ever reach the engine in this run.
    if (!pipeline_ || nudgePush_) return;
    nudgePush_ = std::make_unique<NudgeSettingsPush>(
        appSettings(), [this](NudgeSettingsSnapshot settings, std::optional<QuietHours> quietHours) {
            if (pipeline_) pipeline_->apply(settings, quietHours);
        });
    nudgePush_->start();
}

void AppDelegate::observeNudges(PostureCoordinator& coordinator) {
    if (nudgeRouter_) return;
    auto recordOutcome = [self = QPointer<AppDelegate>(this)](NudgeOutcome outcome) {
        if (self && self->coordinator_) self->coordinator_->recordNudgeOutcome(outcome);
    };
    nudgeRouter_ =
        std::make_unique<NudgeRouter>(coordinator, nudgeTargets(nudgePanel_, l3Controller_, std::move(recordOutcome)));
    nudgeRouter_->start();
}

void AppDelegate::observeStateChanges(PostureCoordinator& coordinator) {
    traceStateChanges(coordinator, lastLoggedState_, *this);
}

void AppDelegate::runCameraProbe() {
    runCameraProbeAndExit();
}

void AppDelegate::showFixture(const std::string& name) {
    runFixture(name, {*statusItemController_, nudgePanel_, settingsWindow_, signInWindow_, dashboardFixture_,
                      teachingCardFixture_, fixtureOnboardingWindow_, *this});
}

CameraAuthorization AppDelegate::cameraAuthorization() {
    if (endToEnd_) return CameraAuthorization::authorized;
    return launchCameraAuthorization(cameraConsent_->granted(), cameraPermission_->authorized());
}

void AppDelegate::afterJobsOn(Executor& executor, std::function<void()> then) {
    // The delegate outlives every executor (its destructor stops them first), so the job may name it.
    executor.post([this, then = std::move(then)]() mutable { onGuiThread(std::move(then)); });
}

void AppDelegate::onGuiThread(std::function<void()> then) {
    QMetaObject::invokeMethod(this, std::move(then), Qt::QueuedConnection);
}

}  // namespace ostrel
