#include "App/AppDelegate.hpp"

#include "App/BundleInfo.hpp"

#include <unistd.h>

#include <QCoreApplication>

#include "Account/SessionModel.hpp"
#include "Account/SupabaseAuthService.hpp"
#include "Analytics/Analytics.hpp"
#include "Analytics/CrashReportingController.hpp"
#include "Analytics/ErrorReporter.hpp"
#include "App/CameraConsent.hpp"
#include "App/CameraNotices.hpp"
#include "App/CameraPermission.hpp"
#include "App/LiveDesktop.hpp"
#include "App/ModelLocation.hpp"
#include "App/PostureCoordinator.hpp"
#include "App/SystemObservers.hpp"
#include "Calibration/ContextHintModel.hpp"
#include "DesignSystem/PreviewFeed.hpp"
#include "Engine/Devices/VideoDeviceMonitor.hpp"
#include "Foundation/Diagnose.hpp"
#include "MCP/MCPInboxWatcher.hpp"
#include "MCP/MCPSnapshotWriter.hpp"
#include "MenuBar/StatusItemController.hpp"
#include "Popover/LivePopoverView.hpp"
#include "Popover/PeekPreviewController.hpp"
#include "Settings/AppSettings.hpp"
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
      clock_(SystemClock::shared()),
      timers_(QtTimerFactory::shared()),
      engineExecutor_(std::make_unique<SerialExecutor>()),
      telemetryExecutor_(std::make_unique<SerialExecutor>()),
      workerExecutor_(std::make_unique<SerialExecutor>()) {}

AppDelegate::~AppDelegate() {
    // The GUI side lets go of the engine first; then each executor finishes its queue while everything its jobs
    // reach still exists: the engine's jobs reach the stores, the camera and the telemetry, the telemetry's jobs
    // reach the analytics hub and the error reporter.
    systemObservers_.reset();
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
    // Until window routing exists, re-opening brings the onboarding forward when it is open.
    if (QWidget* window = onboardingWindow_.window()) {
        window->show();
        window->raise();
        window->activateWindow();
    }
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

void AppDelegate::runSmokeCheck() {
    const bool installed = statusItemInstalled();
    diagnose("OSTREL_SMOKE", installed ? "statusItem OK" : "statusItem MISSING");
    // At once and without destructors: the engine's threads may be busy, and nothing here is worth saving.
    ::_exit(installed ? 0 : 1);
}

bool AppDelegate::statusItemInstalled() const {
    return statusItemController_ && statusItemController_->isInstalledInMenuBar();
}

void AppDelegate::wireStatusItem() {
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
    statusItemController_->setCallbacks(
        {.onRecalibrate = openRecalibration, .onDashboard = openDashboard, .onSettings = openGeneralSettings});
    statusItemController_->setAppSettings(&appSettings());
    statusItemController_->setCoordinator(coordinator_.get());
    // Each opening of the popover makes the live popover anew over the coordinator and the recalibration hint.
    peekPreview_ = std::make_unique<PeekPreviewController>(previewFeed_.get(), [this] {
        return cameraPermission_ && cameraPermission_->authorized() && VideoDeviceMonitor::devicesPresent();
    });
    statusItemController_->setPopoverContent(
        [this, openRecalibration, openDashboard, openGeneralSettings](QWidget* parent) -> QWidget* {
            return new LivePopoverView({.coordinator = coordinator_.get(),
                                        .peekPreview = peekPreview_.get(),
                                        .onDashboard = openDashboard,
                                        .onSettings = openGeneralSettings,
                                        .onNotifyMe = [] {},
                                        .onRecalibrate = openRecalibration,
                                        .contextHint = contextHint_.get(),
                                        .initialNotifyOptedIn = false,
                                        .timers = &timers_,
                                        .clock = &clock_},
                                       parent);
        });
    statusItemController_->observeLatest();
}

void AppDelegate::startMcpLink() {
    mcpWriter_ = std::make_unique<MCPSnapshotWriter>(*coordinator_, appSettings(), dayStore_, *workerExecutor_,
                                                     support_ / "mcp" / "snapshot.json", appVersion_, clock_);
    mcpInbox_ = std::make_unique<MCPInboxWatcher>(*coordinator_, appSettings(), support_ / "mcp");
    mcpInbox_->start(MCPInboxWatcher::pollIntervalS);
}

void AppDelegate::openRecalibration() {
    // Window routing comes later.
}

void AppDelegate::openDashboard() {
    // Window routing comes later.
}

void AppDelegate::openSettings(SettingsTab) {
    // Window routing comes later.
}

void AppDelegate::startContextObservers() {
    // Screen and camera changes re-checking the recalibration hint come with the context observation.
}

void AppDelegate::observeStateChanges(PostureCoordinator&) {
    // The run-state trace comes with the diagnostic traces.
}

void AppDelegate::pushNudgeSettings() {
    // The nudge settings reach the engine once nudge routing exists.
}

void AppDelegate::observeNudges(PostureCoordinator&) {
    // Nudge routing comes later.
}

void AppDelegate::runCameraProbe() {
    // The camera probe comes with the diagnostic traces; until then the process runs with nothing more.
}

void AppDelegate::showFixture(const std::string&) {
    // The screenshot fixtures come later; until then every name is unknown and nothing more is shown.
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
