// The composition: every long-lived object of the running application, built in a fixed order.
#include <QCoreApplication>

#include <fmt/format.h>
#include <cerrno>

#include "Account/SessionModel.hpp"
#include "Analytics/Analytics.hpp"
#include "Analytics/CrashCapture.hpp"
#include "Analytics/CrashReportingController.hpp"
#include "Analytics/ErrorReporter.hpp"
#include "Analytics/JSONLSink.hpp"
#include "Analytics/PostHogSink.hpp"
#include "App/AppDelegate.hpp"
#include "App/BundleInfo.hpp"
#include "App/CalibrationProbe.hpp"
#include "App/CameraConsent.hpp"
#include "App/CameraNotices.hpp"
#include "App/CameraPermission.hpp"
#include "App/ContextObservation.hpp"
#include "App/DeviceIdentifier.hpp"
#include "App/EndToEndInputs.hpp"
#include "App/EndToEndReset.hpp"
#include "App/LaunchTracking.hpp"
#include "App/LiveDesktop.hpp"
#include "App/PostureCoordinator.hpp"
#include "App/StartupRetention.hpp"
#include "App/SystemObservers.hpp"
#include "App/WindowRouting.hpp"
#include "Calibration/ContextHintModel.hpp"
#include "DesignSystem/OstMotion.hpp"
#include "DesignSystem/PreviewFeed.hpp"
#include "Domain/Tuning.hpp"
#include "Engine/Devices/CameraFrameSource.hpp"
#include "Engine/Devices/PresenceDetector.hpp"
#include "Foundation/Diagnose.hpp"
#include "Foundation/QuitRequest.hpp"
#include "MCPShared/SupportFolder.hpp"
#include "Settings/AppSettings.hpp"
#include "Settings/RetentionGate.hpp"
#include "Settings/SettingsStore.hpp"
#include "Settings/WriterCopies.hpp"
#include "Store/CalibrationStore.hpp"
#include "Store/DayStore.hpp"

namespace ostrel {

namespace {

// The version reported when the build carries none.
constexpr const char* fallbackVersion = "0.9.0";
// How long the calibration probe waits before it calibrates.
constexpr double calibrationProbeDelayS = 8.0;
// The compiled-model cache, in the support folder.
constexpr const char* modelCacheName = "model-cache";

// Whether a write failed because its folder takes no writes (no permission, a read-only or full file system, a
// used-up quota) rather than because of what lies at its path.
bool writesRefused(const FileError& error) {
    switch (error.code) {
        case EACCES:
        case EROFS:
        case ENOSPC:
        case EDQUOT:
            return true;
        default:
            return false;
    }
}

// What made the model's load fail, when it was a write rather than the model: the line said before the fallback's.
std::optional<std::string> fallbackCause(const EngineSelection& selection, const std::filesystem::path& support) {
    const auto* failed = std::get_if<EngineSelection::SimulatedLoadFailed>(&selection.value);
    if (!failed || !failed->cacheWrite) return std::nullopt;
    const auto& write = *failed->cacheWrite;
    const std::string cache = (support / modelCacheName).string();
    // Something else in the cache's place (a file, a link to nowhere) leaves the folders writable.
    if (!writesRefused(write.error))
        return fmt::format("model cache {} cannot be used ({})", cache, write.error.message);
    return write.makingCache
               ? fmt::format("data folder {} cannot be written ({})", support.string(), write.error.message)
               : fmt::format("model cache {} cannot be written ({})", cache, write.error.message);
}

}  // namespace

void AppDelegate::composeAndStart() {
    if (composed_) return;
    composed_ = true;

    // 1. The support folder. Without one there is nowhere to keep anything: a shared temporary folder would let
    // other users read and plant files, so the application stops instead.
    const auto support = resolveSupportFolder();
    if (!support) {
        diagnose("OSTREL", "no support folder: set HOME, XDG_DATA_HOME or OSTREL_SUPPORT_DIR to an absolute path");
        QCoreApplication::exit(1);
        return;
    }
    support_ = *support;

    // The settings file is looked at first, which waits while another process rewrites it; a quit asked for
    // meanwhile ends the launch here, before anything is shown, stored or deleted. Nothing is composed, so nothing
    // routes to it.
    (void)applicationSettingsCheck();
    if (quitRequested()) {
        composed_ = false;
        return;
    }

    // 2. End-to-end reset: every such run is a first launch.
    endToEnd_ = switchedOn(processEnvironment(), LaunchEnv::endToEnd);
    appVersion_ = BundleInfo::version().empty() ? fallbackVersion : std::string(BundleInfo::version());
    if (endToEnd_) {
        removeEndToEndKeys(*openApplicationSettings());
        removeSupportEntries(support_);
        // The crash capture opened its folder before the reset; it needs the new one.
        installCrashCapture(support_ / "diagnostics", appVersion_);
    }

    // Whether old days may be deleted depends on the settings file alone: decided before any window can open, so
    // that the Privacy pane shows the keep period that applies from its first frame. The pruning waits for the
    // engine's start, and then for the settings to settle.
    decideRetention();

    // The desktop's answers start arriving now, long before the system observers ask for them.
    cameraConsent_ =
        endToEnd_ ? CameraConsent::alwaysGranted() : std::make_unique<CameraConsent>(openApplicationSettings());
    cameraNotices_ = std::make_unique<CameraNotices>();
    cameraNotices_->start();
    cameraPermission_ = std::make_unique<CameraPermission>(cameraConsent_->provider(), *workerExecutor_);
    liveDesktop_ = std::make_unique<LiveDesktop>(*cameraNotices_, *cameraPermission_);

    // 3. Device identifier.
    deviceID_ = deviceIdentifier(support_);

    // 4. Stores.
    calibrationStore_ = std::make_shared<CalibrationStore>(support_ / CalibrationStore::fileName);
    dayStore_ = std::make_shared<DayStore>(support_ / "days", *calibrationStore_);
    // Only the holder of the lock may set a day file aside by a rename to a name it has seen free.
    if (holdsDataFolderLock_) dayStore_->setFolderWriters(FolderWriters::thisProcessOnly);

    // 5. The analytics service, only while analytics is on and the build names the service.
    std::shared_ptr<AnalyticsSink> remote;
    const BundleInfo& bundle = BundleInfo::main();
    const auto apiKey = bundle.value(BundleInfo::posthogApiKeyKey);
    const auto host = bundle.value(BundleInfo::posthogHostKey);
    if (appSettings().analyticsEnabled() && apiKey && host)
        remote = makePostHogSink(*apiKey, *host, deviceIdentifier(support_));

    // 6. Analytics and error reporting.
    analytics_ = std::make_shared<Analytics>(*telemetryExecutor_, std::make_shared<JSONLSink>(support_ / "events"),
                                             remote, appSettings().analyticsEnabled(), Uuid::random());
    errorReporter_ = std::make_unique<ErrorReporter>(*analytics_);
    // The store is called only from the executors, which finish before the reporter goes.
    dayStore_->setSaveFailureReporter(
        [reporter = errorReporter_.get(), &clock = clock_](const OstError& error) { reporter->report(error, clock.now()); });

    // 7. The application version was taken above. 8. Crash reporting.
    crashReporting_ = std::make_unique<CrashReportingController>(
        CrashReportingController::StoredChoice{
            .get = [this] { return appSettings().crashReporting(); },
            .set = [this](CrashReportingChoice choice) { appSettings().setCrashReporting(choice); }},
        *analytics_, appVersion_, support_ / "diagnostics");
    crashReporting_->start();

    // 9. Launch tracking, in a call of its own that the composition does not wait for.
    onGuiThread([this, analytics = analytics_] { trackLaunch(*openApplicationSettings(), *analytics, clock_); });

    // 10. Today.
    today_ = DayKey::of(clock_.now(), SystemCalendar::shared());

    // 11. Frame source and presence sampler.
    if (endToEnd_) {
        EndToEndInputs inputs = endToEndInputs(*engineExecutor_, clock_);
        camera_ = std::move(inputs.camera);
        presence_ = std::move(inputs.presence);
        fallbackScenario_ = inputs.scenario;
    } else {
        // Camera events come from the capture thread; they reach the coordinator on the GUI thread.
        // The camera stops before the delegate is gone, and a call queued to a destroyed object is dropped.
        auto onEvent = [this](const RunEvent& event) {
            QMetaObject::invokeMethod(
                this,
                [this, event] {
                    if (coordinator_) coordinator_->handle(event);
                },
                Qt::QueuedConnection);
        };
        auto camera = std::make_shared<CameraFrameSource>(Tuning::captureFps, onEvent, cameraConsent_->provider());
        // Previews take the engine's own frames: one stream per camera.
        previewFeed_ = std::make_unique<PreviewFeed>();
        camera->setFrameTap(previewFeed_->tap());
        camera_ = std::move(camera);
        presence_ = std::make_shared<PresenceDetector>();
    }

    // 12. Automatic-baseline pool.
    autoPool_ = std::make_shared<AutoPoolStore>(support_ / AutoPoolStore::fileName);

    // The status item's menu and popover work from here on: Settings and the dashboard open at once, and the
    // popover shows that the engine is starting until the coordinator exists. A settings window opened meanwhile
    // shows the stored calibration profile and MCP audit entries, read ahead now.
    router().readStoredAhead();
    wireStatusItem();

    buildEngine();

    // The desktop's reduced-motion answer, asked once and behind the engine's loading on the worker: it runs a
    // process. Motion stays on until the answer is in.
    workerExecutor_->post([] { OstMotion::setReduceMotion(OstMotion::readDesktopReduceMotion()); });
}

void AppDelegate::buildEngine() {
    // 13. The model: none in end-to-end runs.
    const std::optional<std::filesystem::path> model = endToEnd_ ? std::nullopt : locateModel();

    // 14. The pipeline. Opening a model takes seconds, so it is built on the worker and handed back. The runtime is
    // built on a thread of its own, which the quit gives up rather than wait for: a first launch builds the model's
    // cache entry.
    MonitoringPipeline::Dependencies dependencies{.runtime = nullptr,
                                                  .camera = camera_,
                                                  .presence = presence_,
                                                  .dayStore = dayStore_,
                                                  .calibrationStore = calibrationStore_,
                                                  .autoPool = autoPool_,
                                                  .analytics = analytics_,
                                                  .clock = &clock_,
                                                  .calendar = &SystemCalendar::shared(),
                                                  .executor = engineExecutor_.get()};
    workerExecutor_->post([this, model, cacheDir = support_ / modelCacheName, dependencies,
                           fallback = fallbackScenario_, deviceID = deviceID_, today = today_,
                           gate = std::move(engineGate_), build = runtimeBuild_]() mutable {
        if (gate) gate();
        std::optional<SelectedRuntime> selected =
            build.run([model, cacheDir, fallback] { return selectRuntime(model, cacheDir, fallback); });
        if (!selected) return;  // the application quits
        auto built = std::make_shared<SelectedEngine>(
            pipelineOver(std::move(*selected), dependencies, Tuning::defaults(), deviceID, today));
        onGuiThread([this, built] {
            pipeline_ = std::move(built->pipeline);
            reportEngine(built->selection);
        });
    });
}

void AppDelegate::reportEngine(EngineSelection selection) {
    // 15. Which engine runs, after the cache entry it could not use, if any.
    if (const auto& discarded = selection.discardedEntry) {
        const std::string next = discarded->notBuilt.empty()
                                     ? "— building it again"
                                     : fmt::format("and cannot be built again ({})", discarded->notBuilt);
        diagnose("OSTREL", fmt::format("model cache entry {} cannot be used ({}) {}", discarded->entry.string(),
                                       discarded->why, next));
    }
    if (const auto* real = std::get_if<EngineSelection::RealModel>(&selection.value)) {
        diagnose("OSTREL", "real model engine (" + real->name + ")");
    } else if (selection.is<EngineSelection::SimulatedNoModel>()) {
        diagnose("OSTREL", "no model — simulated engine");
    } else {
        errorReporter_->report(OstError::modelLoadFallback(), clock_.now());
        afterJobsOn(*telemetryExecutor_, [this, cause = fallbackCause(selection, support_)] {
            if (cause) diagnose("OSTREL", *cause);
            diagnose("OSTREL", "model load failed — simulated fallback");
            wireEngine();
        });
        return;
    }
    wireEngine();
}

void AppDelegate::wireEngine() {
    // 16. The coordinator.
    coordinator_ = std::make_unique<PostureCoordinator>(*pipeline_, today_, deviceID_);

    // 17. The recalibration hint; while it is raised the engine gives no nudges.
    contextHint_ = std::make_unique<ContextHintModel>(std::nullopt, appSettings(),
                                                      contextActivityForwarder([this] { return pipeline_.get(); }),
                                                      ContextHintModel::Sources::live(*workerExecutor_));
    startContextObservers();

    // 18. The status item follows the coordinator.
    attachStatusItem();

    // 19. The run-state trace.
    if (switchedOn(processEnvironment(), LaunchEnv::debugState)) observeStateChanges(*coordinator_);

    // 20. The start rule: at once after a finished onboarding or once the camera question has an answer, else
    // when the onboarding reports the answer.
    onboardingComplete_ = SettingsText::readFlag(openApplicationSettings()->value(SettingsKey::onboardingCompleted));
    pipelineStart_.setStart([this] { pipeline_->start(); });
    if (startsPipelineAtLaunch(onboardingComplete_, cameraAuthorization()) && pipelineStart_.startOnce()) {
        afterJobsOn(*engineExecutor_, [this] { applyRetention(); });
        return;
    }
    applyRetention();
}

void AppDelegate::decideRetention() {
    // Old days go only on a keep period the user chose, or on the default where no choice can have been lost;
    // otherwise one line says why days are kept, and the Privacy pane shows that no keep period applies until
    // one is chosen. Even then nothing is deleted on this read alone: the deletion waits for settled settings, and
    // for a keep period that launches have read unchanged for ten minutes. A copy kept for another process's writes
    // that holds what no save read keeps every day, whatever the settings file stores.
    if (auto wait = retentionWait(applicationKeepPeriod(WriterCopies(support_)))) {
        diagnose("OSTREL", *wait);
        appSettings().setRetentionWaiting(true);
    }
    // A keep period chosen in Settings is applied where it is chosen; the start-up's deletion gives way to it, and the
    // next launch's start-up deletes by it at once if the settings still hold it then. The choice supersedes the copies
    // kept for writers so far.
    QObject::connect(&appSettings(), &AppSettings::retentionChosen, this, [this] {
        keepPeriodChosen_ = true;
        if (startupRetention_) startupRetention_->giveWay();
        workerExecutor_->post([record = KeepPeriodRecord(support_), copies = WriterCopies(support_),
                               chosen = appSettings().retention(), now = clock_.now()]() mutable {
            recordChosenKeepPeriod(record, copies, chosen, now, [](const std::string& line) { diagnose("OSTREL", line); });
        });
    });
}

void AppDelegate::applyRetention() {
    // 21. Retention, on the worker and without holding back the rest of the composition: the settings file is read
    // again there, and old days go only on what that read and one two seconds later agree on, and only by a keep
    // period launches have read unchanged for ten minutes or the user chose. A keep period chosen since the launch
    // has ended any wait, and was applied when it was chosen.
    const auto outcome = [watched = switchedOn(processEnvironment(), LaunchEnv::debugRetention)](
                             const std::string& text) {
        if (watched) diagnose("OSTREL_RETENTION", text);
    };
    if (keepPeriodChosen_) {
        outcome("gave way");
    } else if (appSettings().retentionWaiting()) {
        outcome("kept every day");
    } else {
        startupRetention_ = std::make_unique<StartupRetention>(StartupRetention::Parts{
            .worker = *workerExecutor_,
            .days = dayStore_,
            .clock = clock_,
            .calendar = SystemCalendar::shared(),
            .look =
                [copies = WriterCopies(support_)] {
                    return lookAtKeepPeriod(applicationSettingsPath(), FileSystem::real(), applicationSettingsCheck(),
                                            copies);
                },
            .record = KeepPeriodRecord(support_),
            .say = [](const std::string& line) { diagnose("OSTREL", line); },
            .outcome = outcome});
        startupRetention_->start();
    }
    afterJobsOn(*workerExecutor_, [this] { restoreSession(); });
}

void AppDelegate::restoreSession() {
    // 22. Nudge settings, then the account session. Nothing below waits for the restore: a backend that is slow
    // or a keyring behind a prompt would hold back the nudges and the onboarding. The session model tells the
    // account panes when the restored session arrives.
    pushNudgeSettings();
    session().restore();
    finishComposition();
}

void AppDelegate::finishComposition() {
    // 23. Nudge routing.
    observeNudges(*coordinator_);

    // 24, 25. The MCP snapshot writer and the inbox watcher.
    startMcpLink();

    // 26. System observers.
    startSystemObservers();

    // 27. The calibration probe.
    if (switchedOn(processEnvironment(), LaunchEnv::calibrationProbe)) scheduleCalibrationProbe();

    // 28. The onboarding, when it is not finished; the stored profile is read on the worker.
    if (onboardingComplete_) {
        onboardingComposed_ = true;
        return;
    }
    auto profileStored = std::make_shared<bool>(false);
    workerExecutor_->post(
        [calibration = calibrationStore_, profileStored] { *profileStored = calibration->load().has_value(); });
    afterJobsOn(*workerExecutor_, [this, profileStored] { openOnboarding(*profileStored); });
}

void AppDelegate::openOnboarding(bool profileStored) {
    onboardingComposed_ = true;
    const OnboardingStep entry = onboardingEntryStep(endToEnd_, profileStored, cameraAuthorization());
    const QPointer<AppDelegate> self(this);
    OnboardingWindowController::Callbacks callbacks{
        .onFinished =
            [self] {
                // Straight into the settings file: the settings model keeps the value it read at launch.
                auto settings = openApplicationSettings();
                settings->store(SettingsKey::onboardingCompleted, true);
                if (self && !SettingsText::readFlag(settings->value(SettingsKey::teachingCardShown)))
                    self->teachingCard_.show(false);
            },
        .onPermissionResolved =
            [self] {
                if (!self) return;
                self->onGuiThread([self] {
                    if (self) self->pipelineStart_.startOnce();
                });
                if (self->systemObservers_) self->systemObservers_->recheckPermission();
            },
        .onCalibrated =
            [self] {
                if (self) self->recordCalibrationContext();
            },
    };
    onboardingWindow_.show(
        entry, *coordinator_, appSettings(), std::move(callbacks),
        {.preview = peekPreview_.get(), .consent = cameraConsent_.get(), .worker = workerExecutor_.get()});
}

void AppDelegate::startSystemObservers() {
    SystemObservers::Probes probes = liveDesktop_->probes();
    if (endToEnd_) {
        // The simulated camera is always there and always allowed, whatever the machine has plugged in.
        probes.cameraAuthorized = [] { return true; };
        probes.devicesPresent = [] { return true; };
    }
    auto submit = [self = QPointer<AppDelegate>(this)](const RunEvent& event) {
        if (self && self->coordinator_) self->coordinator_->handle(event);
    };
    systemObservers_ = std::make_unique<SystemObservers>(submit, *liveDesktop_, std::move(probes));
    systemObservers_->start();
}

void AppDelegate::scheduleCalibrationProbe() {
    timers_.singleShot(calibrationProbeDelayS, [coordinator = QPointer<PostureCoordinator>(coordinator_.get())] {
        if (!coordinator) return;
        coordinator->runCalibration([](const Result<CalibrationProfile, CalibrationFailure>& result) {
            diagnose("OSTREL_PROBE_RESULT", renderCalibrationResult(result));
        });
    });
}

}  // namespace ostrel
