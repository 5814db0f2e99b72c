#include "App/WindowRouting.hpp"

#include <QPointer>
#include <QWidget>
#include <utility>

#include "App/PostureCoordinator.hpp"
#include "Calibration/ContextHintModel.hpp"
#include "DesignSystem/WindowPresentation.hpp"
#include "Foundation/Diagnose.hpp"
#include "Foundation/Files.hpp"
#include "MCP/MCPAuditLog.hpp"
#include "Store/CalibrationStore.hpp"

namespace ostrel {

WindowRouter::WindowRouter(Parts parts, Presenters presenters, QObject* parent)
    : QObject(parent), parts_(std::move(parts)), presenters_(std::move(presenters)) {}

WindowRouter::~WindowRouter() = default;

SettingsContext WindowRouter::settingsContext() {
    const std::optional<std::filesystem::path> support = parts_.supportFolder();
    const QPointer<WindowRouter> self(this);
    ContextHintModel* hint = parts_.contextHint();
    return SettingsContext{
        .coordinator = partsHandedOver_ ? parts_.coordinator() : nullptr,
        .dayStore = parts_.dayStore(),
        .eventsDirectory = support ? std::optional(*support / "events") : std::nullopt,
        .daysDirectory = support ? std::optional(*support / "days") : std::nullopt,
        .fixtureProfile = std::nullopt,
        .fixtureAccount = std::nullopt,
        .l3Controller = parts_.l3Controller,
        .mcpInbox = partsHandedOver_ ? parts_.mcpInbox() : nullptr,
        .session = &parts_.session(),
        .onSignIn =
            [self] {
                if (self) self->presenters_.showSignIn(self->parts_.session());
            },
        .onRecalibrate =
            [self] {
                if (self) self->openRecalibration();
            },
        .mismatch = hint ? hint->mismatch() : std::nullopt,
        .holdForEngine =
            [self](EngineAction action, EngineWork work) {
                if (self) self->holdForEngine(action, std::move(work));
            },
        .worker = &parts_.worker,
        .readStoredProfile = partsHandedOver_ ? ReadStoredProfile{} : storedProfileReader(),
        .readStoredAudit = partsHandedOver_ ? ReadStoredAudit{} : storedAuditReader(),
        .switchAnalyticsOff = parts_.switchAnalyticsOff,
        .defaultCameraName = {},
        .dialogs = SettingsDialogs::modal(),
    };
}

void WindowRouter::readStoredAhead() {
    if (partsHandedOver_) return;
    // Each store is asked for here, on the GUI thread; the reads take what they need with them. A read that has
    // started already is not started again.
    profileReadAhead_.start(parts_.dayReads, [store = parts_.calibrationStore()] {
        return store ? store->load() : std::optional<CalibrationProfile>();
    });
    auditReadAhead_.start(parts_.dayReads, [support = parts_.supportFolder()] {
        if (!support) return std::vector<MCPAuditEntry>();
        return MCPAuditLog::recent(FileSystem::real(), MCPAuditLog::in(*support / "mcp"), SettingsContext::auditLimit);
    });
}

ReadStoredProfile WindowRouter::storedProfileReader() {
    return [self = QPointer<WindowRouter>(this)](std::function<void(std::optional<CalibrationProfile>)> done) {
        if (!self) return;
        // Read ahead at launch: the pane shows it from its first frame. Asked for earlier, it comes with that read.
        self->readStoredAhead();
        self->profileReadAhead_.get(std::move(done));
    };
}

ReadStoredAudit WindowRouter::storedAuditReader() {
    return [self = QPointer<WindowRouter>(this)](std::function<void(std::vector<MCPAuditEntry>)> done) {
        if (!self) return;
        self->readStoredAhead();
        self->auditReadAhead_.get(std::move(done));
    };
}

void WindowRouter::openSettings(SettingsTab tab) {
    presenters_.showSettings(parts_.settings, tab, settingsContext());
}

void WindowRouter::openDashboard() {
    // Before the composition there is nothing to show.
    if (!parts_.coordinator() && !parts_.startingUpdate()) return;
    gatherDashboard([](WindowRouter& router, const DashboardInputs& inputs) {
        router.dashboardBeforeEngine_ = !router.engineHasPublished();
        router.presenters_.showDashboard(inputs);
    });
}

bool WindowRouter::engineHasPublished() {
    const PostureCoordinator* coordinator = parts_.coordinator();
    return coordinator && coordinator->hasPublished();
}

void WindowRouter::gatherDashboard(std::function<void(WindowRouter&, const DashboardInputs&)> show) {
    if (!gathering_)
        gathering_ = std::make_unique<DashboardGathering>(parts_.dayStore(), parts_.dayReads, parts_.clock);
    const QPointer<WindowRouter> self(this);
    gathering_->gather(
        [self](const std::vector<DayLedger>& days) -> std::optional<EngineUpdate> {
            if (!self) return std::nullopt;
            PostureCoordinator* coordinator = self->parts_.coordinator();
            if (self->engineHasPublished()) return coordinator->latest();
            // Until the engine publishes, the coordinator too holds only a fresh starting day, which would put an
            // empty today beside the stored one that says otherwise.
            std::optional<EngineUpdate> starting =
                coordinator ? std::optional(coordinator->latest()) : self->parts_.startingUpdate();
            if (!starting) return std::nullopt;
            return DashboardGathering::overStoredDay(std::move(*starting), days);
        },
        [self, show = std::move(show)](DashboardInputs inputs) {
            if (self) show(*self, inputs);
        });
}

void WindowRouter::openRecalibration() {
    // The guide needs the engine: asked for before the hand-over, from anywhere, it is held and opens once then,
    // however many times it was asked for.
    if (!partsHandedOver_) {
        holdForEngine(
            EngineAction::recalibration,
            {.run =
                 [self = QPointer<WindowRouter>(this)](const EngineParts&, std::function<void(ActionOutcome)> done) {
                     if (self) self->openRecalibration();
                     done(std::nullopt);
                 },
             .then = {}});
        return;
    }
    PostureCoordinator* coordinator = parts_.coordinator();
    if (!coordinator) return;
    presenters_.showGuide(*coordinator, [self = QPointer<WindowRouter>(this)] {
        if (self && self->parts_.onCalibrated) self->parts_.onCalibrated();
    });
}

void WindowRouter::holdForEngine(EngineAction action, EngineWork work) {
    held_.hold(action, std::move(work));
    if (partsHandedOver_) held_.carryOut({.coordinator = parts_.coordinator(), .mcpInbox = parts_.mcpInbox()});
}

void WindowRouter::pause(EngineAction choice, PauseEnd end) {
    holdForEngine(choice, {.run =
                               [end](const EngineParts& parts, std::function<void(ActionOutcome)> done) {
                                   parts.coordinator->pause(end);
                                   done(std::nullopt);
                               },
                           .then = {}});
}

void WindowRouter::reportHeldOnQuit() const {
    if (auto line = held_.quitLine()) diagnose("OSTREL", *line);
}

void WindowRouter::partsArrived() {
    PostureCoordinator* coordinator = parts_.coordinator();
    if (!coordinator) return;
    partsHandedOver_ = true;
    // The engine's side of each held action is queued first, so that what the windows ask the engine for through
    // the parts they take next (the profile) comes after it. What an action finishes on this thread once the
    // engine has answered (the reset's audit entry) comes later still, when every window holds the parts: each MCP
    // pane loads its list again when the watcher says the entry is written.
    held_.carryOut({.coordinator = coordinator, .mcpInbox = parts_.mcpInbox()});
    presenters_.updateSettings(settingsContext());
    // Until the engine publishes, the coordinator holds only a starting day: its first update is the one to show.
    if (!std::exchange(followingEngine_, true)) {
        if (coordinator->hasPublished()) {
            followEngine();
        } else {
            connect(coordinator, &PostureCoordinator::latestChanged, this, &WindowRouter::followEngine,
                    Qt::SingleShotConnection);
        }
    }
}

void WindowRouter::followEngine() {
    if (!dashboardBeforeEngine_) return;
    gatherDashboard([](WindowRouter& router, const DashboardInputs& inputs) {
        // A dashboard opened meanwhile was built from the coordinator already.
        if (std::exchange(router.dashboardBeforeEngine_, false)) router.presenters_.refreshDashboard(inputs);
    });
}

void WindowRouter::reopen() {
    // Asked for by another copy, past the dialog that waits for its answer here: that dialog comes forward instead.
    if (bringModalDialogForward()) return;
    if (QWidget* onboarding = presenters_.onboardingWindow()) {
        presentWindow(*onboarding);
        return;
    }
    openDashboard();
}

}  // namespace ostrel
