// The window routes: what the settings window, the dashboard, the recalibration guide and the sign-in window are
// handed, and where re-opening goes. Asserted on what reaches the window controllers.
#include "App/WindowRouting.hpp"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>
#include <fstream>
#include <tuple>
#include <vector>

#include "Account/SessionModel.hpp"
#include "App/CameraNotices.hpp"
#include "App/ContextObservation.hpp"
#include "Calibration/ContextHintModel.hpp"
#include "CoordinatedPipeline.hpp"
#include "Copy/Copy.hpp"
#include "DesignSystem/ManualTimers.hpp"
#include "DesignSystem/StyledLabel.hpp"
#include "MCP/MCPAuditLog.hpp"
#include "MCP/MCPInboxWatcher.hpp"
#include "MCPShared/SupportFolder.hpp"
#include "MenuBar/StatusItemController.hpp"
#include "Nudge/L3NotificationController.hpp"
#include "ScopedOverrides.hpp"
#include "Settings/AppSettings.hpp"
#include "Settings/SettingsStore.hpp"
#include "Settings/SettingsView/SettingsLines.hpp"
#include "Settings/SettingsView/SettingsView.hpp"
#include "Settings/SettingsView/SettingsWindowController.hpp"
#include "Store/CalibrationStore.hpp"
#include "Store/DayStore.hpp"
#include "TempDir.hpp"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

// What each presenter was handed, in call order, one vector per presenter, so tests assert on what
// reached the window controllers rather than on windows.
struct Shown {
    std::vector<std::pair<SettingsTab, SettingsContext>> settings;
    std::vector<DashboardInputs> dashboards;
    std::vector<DashboardInputs> refreshes;     // new figures for the open dashboard
    std::vector<std::function<void()>> guides;  // the completion each guide got
    std::vector<SessionModel*> signIns;
};

// A router over a real engine, coordinator, stores, settings and inbox watcher, with window controllers that write
// down what they are handed.
struct RouterRig {
    // `storedProfile` and `prepare` as for the engine's own rig.
    explicit RouterRig(bool storedProfile = false, const std::function<void(test::PipelineHarness&)>& prepare = {})
        : engine(storedProfile, prepare) {}
    // Closing a real settings window and sending the deferred deletes lets it go while
    // settingsWindows and the objects its context points at still exist.
    ~RouterRig() {
        if (QWidget* window = settingsWindows.window()) window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Declared first because members are built in order: the settings file, the inbox folder and
    // the support path are all made from this directory.
    test::TempDir dir;
    // Settings live in a file inside the rig's own directory, so each rig reads and writes a
    // separate file.
    AppSettings settings{openSettingsFile(QString::fromStdString((dir.path() / "settings.ini").string()))};
    test::CoordinatedPipeline engine;
    // Jobs posted to a ManualExecutor run only when a test runs it, here through settle, which
    // lets tests look at the state before and after background work.
    ManualExecutor worker{engine.harness.clock};
    // The dashboard's reads of the stored days.
    ManualExecutor reader{engine.harness.clock};
    SessionModel session{nullptr};
    L3NotificationController l3{QDBusConnection(QStringLiteral("no bus"))};
    // The watcher's folder is the mcp folder inside the rig's directory, which one test uses to
    // plant an audit log.
    MCPInboxWatcher inbox{*engine.coordinator, settings, dir.path() / "mcp"};
    ContextHintModel hint{std::nullopt, settings, [](bool) {}};
    std::optional<fs::path> support = dir.path() / "support";
    // While false the coordinator getter answers null, which is how tests play the time before the
    // engine exists; tests set it true before calling partsArrived.
    bool withCoordinator = true;
    // What the dashboard shows before the engine is there; none in the rig unless a test sets it.
    std::optional<EngineUpdate> startingUpdate;
    // Counts calls to the switchAnalyticsOff part.
    int analyticsSwitchedOff = 0;
    // Counts calls to the onCalibrated part, which the guide's completion reaches.
    int calibrated = 0;
    // Handed out by onboardingWindow; null means no onboarding window is open.
    QWidget* onboarding = nullptr;
    // Settings also open as real windows, asking through these dialogs when given.
    bool realSettingsWindows = false;
    std::optional<SettingsDialogs> dialogs;
    SettingsWindowController settingsWindows;
    Shown shown;

    // Every part is a getter read when the router needs it, so a test that changes
    // withCoordinator, support, startingUpdate or onboarding after the rig is built changes what
    // the router sees next.
    WindowRouter router{
        WindowRouter::Parts{.settings = settings,
                            .coordinator = [this] { return withCoordinator ? &*engine.coordinator : nullptr; },
                            .dayStore = [this] { return engine.harness.dayStore.get(); },
                            .startingUpdate = [this] { return startingUpdate; },
                            .contextHint = [this] { return &hint; },
                            .mcpInbox = [this] { return &inbox; },
                            .session = [this]() -> SessionModel& { return session; },
                            .l3Controller = &l3,
                            .worker = worker,
                            .dayReads = reader,
                            .calibrationStore = [this] { return engine.harness.calibrationStore; },
                            .supportFolder = [this] { return support; },
                            .switchAnalyticsOff = [this] { ++analyticsSwitchedOff; },
                            .onCalibrated = [this] { ++calibrated; },
                            .clock = engine.harness.clock},
        WindowRouter::Presenters{
            .showSettings =
                [this](AppSettings& shownSettings, SettingsTab tab, SettingsContext context) {
                    // The router must pass the rig's own settings object, not a copy.
                    EXPECT_EQ(&shownSettings, &settings);
                    // Given dialogs replace those in the context before any window sees it, so a
                    // test can answer file and alert dialogs at once without a modal loop.
                    if (dialogs) context.dialogs = *dialogs;
                    // Without realSettingsWindows nothing opens and the call is only recorded;
                    // with it the real controller shows a window over the same context.
                    if (realSettingsWindows) settingsWindows.show(shownSettings, tab, context);
                    shown.settings.emplace_back(tab, std::move(context));
                },
            .updateSettings = [this](const SettingsContext& newer) { settingsWindows.attach(newer); },
            .showDashboard = [this](const DashboardInputs& inputs) { shown.dashboards.push_back(inputs); },
            .refreshDashboard = [this](const DashboardInputs& inputs) { shown.refreshes.push_back(inputs); },
            .showGuide =
                [this](PostureCoordinator& coordinator, std::function<void()> done) {
                    EXPECT_EQ(&coordinator, &*engine.coordinator);
                    // The completion is kept so a test can call it later to play the guide
                    // finishing.
                    shown.guides.push_back(std::move(done));
                },
            .showSignIn = [this](SessionModel& shownSession) { shown.signIns.push_back(&shownSession); },
            .onboardingWindow = [this] { return onboarding; }}};

    // Lets the engine settle with the worker and the reader executors included, so posted jobs and
    // the callbacks they send back run.
    void settle() { engine.settle({&worker, &reader}); }
};

// A day with time and fatigue in it, as the engine leaves it on disk.
DayLedger storedToday(DayKey day) {
    // Non-zero figures, so comparing with dayFigures tells this stored day apart from a fresh one
    // or the coordinator's starting day.
    FatigueState fatigue = FatigueState::zero(day);
    fatigue.fatigue = 37;
    fatigue.fatigueRawKgMin = 120;
    fatigue.dailyLoadRatio = 0.4;
    DayLedger ledger = DayLedger::fresh("device-1", day, fatigue);
    ledger.monitoredSeconds = 5400;
    ledger.healthySeconds = 4200;
    ledger.heavySeconds = 300;
    ledger.buckets = {{540, 9.5, 12.0, BucketState::good, 100}};
    return ledger;
}

// The parts arrive first, so the context must carry the live coordinator and every field the
// router builds from its parts.
TEST(WindowRoutingTest, SettingsGetTheirTabAndEveryFieldOfTheContext) {
    RouterRig rig;
    rig.router.partsArrived();
    rig.router.openSettings(SettingsTab::nudges);
    ASSERT_EQ(rig.shown.settings.size(), 1u);
    const auto& [tab, context] = rig.shown.settings[0];
    EXPECT_EQ(tab, SettingsTab::nudges);
    EXPECT_EQ(context.coordinator, &*rig.engine.coordinator);
    // Once the coordinator is there the pane is told not to read the stored profile itself.
    EXPECT_FALSE(context.readStoredProfile) << "the engine answers for the profile";
    EXPECT_EQ(context.dayStore, rig.engine.harness.dayStore.get());
    // Both directories are built under the support folder, one named events and one named days.
    EXPECT_EQ(context.eventsDirectory, *rig.support / "events");
    EXPECT_EQ(context.daysDirectory, *rig.support / "days");
    EXPECT_FALSE(context.fixtureProfile.has_value());
    EXPECT_FALSE(context.fixtureAccount.has_value());
    EXPECT_EQ(context.l3Controller, &rig.l3);
    EXPECT_EQ(context.mcpInbox, &rig.inbox);
    EXPECT_EQ(context.session, &rig.session);
    EXPECT_EQ(context.mismatch, rig.hint.mismatch());
    EXPECT_EQ(context.worker, &rig.worker);

    // The context's callbacks must reach the rig's parts and presenters: analytics off, the
    // sign-in window with the rig's session, and a guide at once since the hand-over is done.
    ASSERT_TRUE(context.switchAnalyticsOff);
    context.switchAnalyticsOff();
    EXPECT_EQ(rig.analyticsSwitchedOff, 1);
    context.onSignIn();
    EXPECT_EQ(rig.shown.signIns, std::vector<SessionModel*>{&rig.session});
    context.onRecalibrate();
    EXPECT_EQ(rig.shown.guides.size(), 1u);
}

// With no support folder neither directory can be built, so both are left empty; the tab still
// arrives as asked.
TEST(WindowRoutingTest, WithoutASupportFolderBothDirectoriesAreNone) {
    RouterRig rig;
    rig.support.reset();
    rig.router.openSettings(SettingsTab::general);
    ASSERT_EQ(rig.shown.settings.size(), 1u);
    EXPECT_EQ(rig.shown.settings[0].first, SettingsTab::general);
    EXPECT_FALSE(rig.shown.settings[0].second.eventsDirectory.has_value());
    EXPECT_FALSE(rig.shown.settings[0].second.daysDirectory.has_value());
}

// A day stored for an earlier date must come back as yesterday, and each opening must carry the
// latest update and the clock's moment at that time.
TEST(WindowRoutingTest, EachDashboardOpeningHandsOverTheFiguresOfItsMoment) {
    RouterRig rig;
    const DayKey previous{2026, 3, 1};
    DayLedger stored = DayLedger::fresh("device-1", previous, FatigueState::zero(previous));
    ASSERT_TRUE(rig.engine.harness.dayStore->save(stored).ok());

    rig.router.openDashboard();
    // The stored days are read on the reader executor, so nothing reaches the presenter until it
    // runs.
    EXPECT_TRUE(rig.shown.dashboards.empty()) << "the stored days are read on the worker first";
    rig.settle();
    ASSERT_EQ(rig.shown.dashboards.size(), 1u);
    EXPECT_EQ(rig.shown.dashboards[0].update, rig.engine.coordinator->latest());
    ASSERT_TRUE(rig.shown.dashboards[0].yesterday.has_value());
    EXPECT_EQ(rig.shown.dashboards[0].yesterday->date, previous);
    EXPECT_EQ(rig.shown.dashboards[0].now, rig.engine.harness.clock.now());

    // Moving the clock on by 90 seconds and pausing changes the coordinator's latest update, so
    // the second opening must carry the new figures and time, not those of the first.
    rig.engine.harness.clock.advance(90);
    rig.engine.coordinator->pause(PauseEnd{PauseEnd::UntilTomorrow{}});
    rig.settle();
    rig.router.openDashboard();
    rig.settle();
    ASSERT_EQ(rig.shown.dashboards.size(), 2u);
    EXPECT_NE(rig.shown.dashboards[1].update, rig.shown.dashboards[0].update);
    EXPECT_EQ(rig.shown.dashboards[1].update, rig.engine.coordinator->latest());
    EXPECT_EQ(rig.shown.dashboards[1].now, rig.engine.harness.clock.now());
}

// Reopen brings an open onboarding window forward instead of a dashboard; without one each reopen
// opens its own dashboard, and with no coordinator and no starting update it opens nothing.
TEST(WindowRoutingTest, ReopenBringsTheOnboardingForwardOrElseOpensADashboard) {
    RouterRig rig;
    QWidget onboarding;
    rig.onboarding = &onboarding;
    rig.router.reopen();
    rig.settle();
    EXPECT_TRUE(onboarding.isVisible());
    EXPECT_TRUE(rig.shown.dashboards.empty());

    rig.onboarding = nullptr;
    rig.router.reopen();
    // Two calls give two dashboards: reopen does not fold repeated requests into one.
    rig.router.reopen();
    rig.settle();
    EXPECT_EQ(rig.shown.dashboards.size(), 2u);

    rig.withCoordinator = false;
    rig.router.reopen();
    rig.settle();
    EXPECT_EQ(rig.shown.dashboards.size(), 2u) << "before the composition there is nothing to show";
}

// Another copy asks this one to re-open while a modal dialog waits for its answer: neither the onboarding nor a
// dashboard opens beside it (the dialog comes forward instead).
TEST(WindowRoutingTest, ReopenBesideAModalDialogBringsTheDialogForward) {
    // An application-modal dialog is up; whether or not an onboarding window exists, reopen must
    // neither show it nor open a dashboard.
    RouterRig rig;
    QWidget onboarding;
    QDialog dialog;
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    for (QWidget* open : {&onboarding, static_cast<QWidget*>(nullptr)}) {
        rig.onboarding = open;
        rig.router.reopen();
        rig.settle();
    }
    EXPECT_FALSE(onboarding.isVisible());
    EXPECT_TRUE(rig.shown.dashboards.empty());
}

// With no coordinator, the starting update stands in for the engine's, and the dashboard opens on
// it at the clock's current moment.
TEST(WindowRoutingTest, BeforeTheEngineTheDashboardOpensOnTheStartingDay) {
    RouterRig rig;
    rig.withCoordinator = false;
    rig.startingUpdate = PostureCoordinator::initialUpdate(rig.engine.harness.today(), "device-1");
    rig.router.openDashboard();
    rig.settle();
    ASSERT_EQ(rig.shown.dashboards.size(), 1u);
    EXPECT_EQ(rig.shown.dashboards[0].update, *rig.startingUpdate);
    EXPECT_EQ(rig.shown.dashboards[0].now, rig.engine.harness.clock.now());
}

// The figures of a day as the dashboard shows them.
auto dayFigures(const DayLedger& day) {
    // Only these fields are compared, so two ledgers can match here while differing in fields left
    // out.
    return std::tuple(day.date, day.monitoredSeconds, day.healthySeconds, day.heavySeconds, day.buckets, day.fatigue);
}

// Four orders of three events: whether the coordinator exists when the days are read, whether its
// first update was published by then, and whether that happened before the parts arrive. In each
// one the first dashboard shows the stored day.
TEST(WindowRoutingTest, AnEarlyDashboardShowsTheStoredTodayFirstInEveryOrder) {
    struct Case {
        const char* name;
        bool coordinatorWhenTheDaysAreRead;
        bool publishedWhenTheDaysAreRead;
        bool publishedWhenThePartsArrive;
    };
    const Case cases[] = {
        {"read before the coordinator", false, false, false},
        {"read after the coordinator, before its first update", true, false, false},
        {"read after the coordinator's first update", true, true, true},
        {"read before the coordinator, first update before the parts arrive", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<DayLedger> today;
        std::optional<DayLedger> previous;
        RouterRig rig(false, [&](test::PipelineHarness& harness) {
            // The prepare hook saves both days before the engine starts, and keeps the ledgers as
            // the store returned them for comparison.
            today = harness.dayStore->save(storedToday(harness.today())).value();
            previous = harness.dayStore->save(storedToday(DayKey{2026, 3, 1})).value();
        });
        rig.withCoordinator = false;
        rig.startingUpdate = PostureCoordinator::initialUpdate(rig.engine.harness.today(), "device-1");
        // The model is still loading on the worker the whole time.
        rig.worker.post([] {});
        auto publish = [&] {
            rig.engine.publishUpdate();
            rig.engine.settle();
        };

        rig.router.openDashboard();
        rig.withCoordinator = c.coordinatorWhenTheDaysAreRead;
        if (c.publishedWhenTheDaysAreRead) publish();
        // Only the reader runs here, so the dashboard is built from the stored days, not from
        // anything the worker would do.
        rig.engine.settle({&rig.reader});
        ASSERT_EQ(rig.shown.dashboards.size(), 1u);
        const DashboardInputs& shown = rig.shown.dashboards[0];
        // Today's figures come from the stored ledger, not from the coordinator's starting update,
        // even when a coordinator exists.
        EXPECT_EQ(dayFigures(shown.update.todayLedger), dayFigures(*today));
        EXPECT_EQ(shown.update.fatigue, today->fatigue);
        ASSERT_TRUE(shown.yesterday);
        EXPECT_EQ(*shown.yesterday, *previous);

        // Only the fourth case publishes here, between the read and the hand-over.
        if (c.publishedWhenThePartsArrive && !c.publishedWhenTheDaysAreRead) publish();
        rig.withCoordinator = true;
        rig.router.partsArrived();
        rig.engine.settle({&rig.reader});
        // An early dashboard takes the engine's first update, at once when it came before the parts; the
        // coordinator's starting value is never shown.
        const bool early = !c.publishedWhenTheDaysAreRead;
        // One refresh only when the dashboard opened early and an update was already out before
        // the parts arrived; otherwise the refresh waits for the next publish.
        EXPECT_EQ(rig.shown.refreshes.size(), early && c.publishedWhenThePartsArrive ? 1u : 0u);
        // Two more publishes: an early dashboard has been refreshed exactly once in all, and later
        // updates are not pushed to it.
        for (int i = 0; i < 2; ++i) {
            publish();
            rig.engine.settle({&rig.reader});
        }
        if (!early) {
            EXPECT_TRUE(rig.shown.refreshes.empty());
        } else {
            ASSERT_EQ(rig.shown.refreshes.size(), 1u) << "once, then it stays a snapshot";
            EXPECT_EQ(rig.shown.refreshes[0].update, rig.engine.coordinator->latest());
            EXPECT_EQ(rig.shown.refreshes[0].yesterday, previous);
        }
        EXPECT_EQ(rig.shown.dashboards.size(), 1u);
        EXPECT_EQ(rig.worker.pendingJobs(), 1u);
    }
}

// A dialog of the privacy pane is up when the engine's parts arrive; its answer is then carried out through them.
TEST(WindowRoutingTest, ASettingsWindowKeepsItsPaneScrollAndDialogWhenThePartsArrive) {
    // Each case presses a privacy button whose dialog is answered while the parts arrive, and
    // checks the action's result: an exported file, or calibration.json gone.
    struct Case {
        const char* button;
        // Whether what the dialog was answered for has been done.
        bool (*carriedOut)(RouterRig&, const fs::path& exported);
    };
    const Case cases[] = {
        {"button-export-csv", [](RouterRig&, const fs::path& exported) { return fs::exists(exported); }},
        {"button-delete",
         [](RouterRig& rig, const fs::path&) {
             return !fs::exists(rig.engine.harness.dir.path() / "calibration.json");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        RouterRig rig(true);
        // The support folder comes from resolveSupportFolder, not from the rig's default path.
        rig.support = resolveSupportFolder();
        rig.withCoordinator = false;
        rig.realSettingsWindows = true;
        const fs::path exported = rig.dir.path() / "export.csv";
        QPointer<QWidget> pane;
        QScrollBar* bar = nullptr;
        int scrolled = 0;
        int asked = 0;
        // While the dialog is being asked the parts arrive, and the event loop runs as under a modal dialog.
        auto arrive = [&] {
            ++asked;
            rig.withCoordinator = true;
            rig.router.partsArrived();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QApplication::processEvents();
            EXPECT_TRUE(pane) << "the pane the dialog belongs to";
            EXPECT_EQ(bar->value(), scrolled);
        };
        rig.dialogs = SettingsDialogs{
            .runSave =
                [&](QFileDialog& dialog) {
                    arrive();
                    // Choosing the export path and accepting makes the export write to exported.
                    dialog.selectFile(QString::fromStdString(exported.string()));
                    return int(QDialog::Accepted);
                },
            .runAlert =
                [&](QMessageBox& box) {
                    arrive();
                    // Clicking the destructive button confirms the delete.
                    for (QAbstractButton* button : box.buttons())
                        if (box.buttonRole(button) == QMessageBox::DestructiveRole) button->click();
                },
        };
        rig.router.openSettings(SettingsTab::privacy);
        ASSERT_TRUE(rig.settingsWindows.window());
        auto* view = rig.settingsWindows.window()->findChild<SettingsView*>();
        ASSERT_TRUE(view);
        pane = view->pane();
        auto* scroll = view->findChild<QScrollArea*>(QStringLiteral("settings-scroll"));
        ASSERT_TRUE(scroll);
        QApplication::processEvents();
        bar = scroll->verticalScrollBar();
        // If the pane fitted the window the bar could not move, and the scroll check would prove
        // nothing.
        ASSERT_GT(bar->maximum(), 0) << "the privacy pane is taller than the window";
        // Halfway down gives a non-zero position that a rebuilt pane would lose.
        bar->setValue(bar->maximum() / 2);
        scrolled = bar->value();
        ASSERT_GT(scrolled, 0);

        auto* button = pane->findChild<QAbstractButton*>(QString::fromUtf8(c.button));
        ASSERT_TRUE(button);
        button->click();
        // The dialog ran exactly once, so the hand-over inside it did not ask again.
        EXPECT_EQ(asked, 1);
        rig.settle();
        // After settling, the same pane object and scroll position remain, the view's context
        // carries the coordinator and inbox, and the answered action was carried out through them.
        EXPECT_EQ(view->pane(), pane.data());
        EXPECT_EQ(bar->value(), scrolled);
        EXPECT_EQ(view->context().coordinator, &*rig.engine.coordinator);
        EXPECT_EQ(view->context().mcpInbox, &rig.inbox);
        EXPECT_TRUE(c.carriedOut(rig, exported));
    }
}

// Recalibrate and re-capture pressed before the engine are held: no guide, the re-capture stays
// busy, and the pane shows the stored profile meanwhile.
TEST(WindowRoutingTest, ASettingsWindowOpenedBeforeTheEngineQueuesItsRecalibrationAndTakesTheCoordinator) {
    RouterRig rig(true);
    rig.withCoordinator = false;
    rig.realSettingsWindows = true;
    rig.router.openSettings(SettingsTab::calibration);
    ASSERT_TRUE(rig.settingsWindows.window());
    auto* view = rig.settingsWindows.window()->findChild<SettingsView*>();
    ASSERT_TRUE(view);
    auto press = [&](const char* name) {
        auto* button = view->pane()->findChild<QAbstractButton*>(QString::fromUtf8(name));
        ASSERT_TRUE(button) << name;
        button->click();
    };

    press("button-recalibrate");
    press("button-recapture");
    rig.settle();
    EXPECT_TRUE(rig.shown.guides.empty());
    EXPECT_TRUE(view->slouchBusy()) << "the re-capture waits for the engine";
    EXPECT_EQ(view->profile(), rig.engine.harness.profile()) << "the stored profile stands in for the engine's";

    rig.withCoordinator = true;
    rig.router.partsArrived();
    // The held recalibration opens its guide inside partsArrived itself, before any settle.
    EXPECT_EQ(rig.shown.guides.size(), 1u) << "the recalibration asked for before the engine";
    EXPECT_EQ(view->context().coordinator, &*rig.engine.coordinator);
    EXPECT_EQ(view->context().mcpInbox, &rig.inbox);
    rig.settle();
    EXPECT_EQ(view->profile(), rig.engine.harness.profile()) << "the pane loads the profile through the engine";

    EXPECT_TRUE(view->slouchBusy()) << "the held re-capture runs; the engine's clock stands, so no frame ends it";

    // After the hand-over a recalibration opens its guide at once, and a second partsArrived
    // replays nothing already carried out.
    press("button-recalibrate");
    EXPECT_EQ(rig.shown.guides.size(), 2u);
    rig.router.partsArrived();
    EXPECT_EQ(rig.shown.guides.size(), 2u) << "the early request opened its guide once";
}

// ---- Actions held for the engine ----

TEST(HeldActionsTest, EachRunsOnceInTheOrderTakenAndEveryAskerHearsTheOutcome) {
    // Actions are held by kind: a second delete adds an asker to the first instead of running
    // again, and a later pause replaces the earlier one, taking a place after the reset.
    HeldActions held;
    std::vector<std::string> log;
    // name and asker are copied into the lambdas, so each run and each then logs its own words
    // after this call returns.
    auto work = [&](std::string name, std::string asker) {
        return EngineWork{.run =
                              [&log, name](const EngineParts&, std::function<void(ActionOutcome)> done) {
                                  log.push_back("run " + name);
                                  done("outcome of " + name);
                              },
                          .then =
                              [&log, asker](const ActionOutcome& outcome) {
                                  log.push_back(asker + " hears " + outcome.value_or("nothing"));
                              }};
    };
    held.hold(EngineAction::deleteAllData, work("delete", "first window"));
    held.hold(EngineAction::pause15, work("pause 15", "tray"));
    held.hold(EngineAction::mcpReset, work("reset", "first window"));
    held.hold(EngineAction::deleteAllData, work("delete", "second window"));
    held.hold(EngineAction::pauseTomorrow, work("pause tomorrow", "tray"));
    EXPECT_EQ(held.actions(), (std::vector<EngineAction>{EngineAction::deleteAllData, EngineAction::mcpReset,
                                                         EngineAction::pauseTomorrow}));
    EXPECT_EQ(held.quitLine(),
              "quitting before the engine was ready — not carried out: delete all data, MCP reset "
              "to defaults, pause until tomorrow");

    // The runs shown ignore the parts, so empty parts are enough here.
    held.carryOut({});
    // Each action runs once, followed by every asker's then in the order they were held.
    EXPECT_EQ(log, (std::vector<std::string>{"run delete", "first window hears outcome of delete",
                                             "second window hears outcome of delete", "run reset",
                                             "first window hears outcome of reset", "run pause tomorrow",
                                             "tray hears outcome of pause tomorrow"}));
    EXPECT_TRUE(held.empty());
    EXPECT_EQ(held.quitLine(), std::nullopt);
    // A second carryOut does nothing: the log keeps its seven lines.
    held.carryOut({});
    EXPECT_EQ(log.size(), 7u) << "carried out once";
}

// Settings windows opened before the engine: a delete confirmed twice in one window that is then closed, an MCP
// reset and a slouch re-capture in another. The engine's parts arrive and each runs once, in the order taken.
TEST(WindowRoutingTest, ActionsTakenBeforeTheEngineAreCarriedOutOnceWhenItsPartsArrive) {
    // Setup stores today's ledger and writes an AutoPoolStore file, so the delete has a stored day
    // and a pool file to remove.
    std::optional<DayLedger> stored;
    RouterRig rig(true, [&](test::PipelineHarness& harness) {
        stored = harness.dayStore->save(storedToday(harness.today())).value();
        test::writeAll(harness.dir.path() / AutoPoolStore::fileName, "[]");
    });
    const test::PipelineHarness& harness = rig.engine.harness;
    rig.support = rig.dir.path() / "support";
    // OSTREL_SUPPORT_DIR points at the rig's support folder while the test runs.
    const test::ScopedEnv supportDir("OSTREL_SUPPORT_DIR", rig.support->string());
    const fs::path events = *rig.support / "events";
    fs::create_directories(events);
    // A log file inside the events folder, so the delete has an events directory with content to
    // remove.
    test::writeAll(events / "log.jsonl", "{}\n");
    rig.withCoordinator = false;
    rig.realSettingsWindows = true;
    int asked = 0;
    rig.dialogs = SettingsDialogs{.runSave = {}, .runAlert = [&](QMessageBox& box) {
                                      ++asked;
                                      for (QAbstractButton* button : box.buttons())
                                          if (box.buttonRole(button) == QMessageBox::DestructiveRole) button->click();
                                  }};
    auto openView = [&](SettingsTab tab) {
        rig.router.openSettings(tab);
        return rig.settingsWindows.window()->findChild<SettingsView*>();
    };
    auto press = [](SettingsView* view, const char* name) {
        auto* button = view->pane()->findChild<QAbstractButton*>(QString::fromUtf8(name));
        ASSERT_TRUE(button) << name;
        button->click();
    };

    // Two confirmed deletes in one window are held as one; the window is then closed and deleted
    // before the hand-over, and its held action must still run.
    SettingsView* first = openView(SettingsTab::privacy);
    press(first, "button-delete");
    press(first, "button-delete");
    EXPECT_EQ(asked, 2);
    first->window()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QPointer<SettingsView> second = openView(SettingsTab::mcp);
    press(second, "button-reset-all");
    // The re-capture button reads "Hold…" and the pane stays busy while it waits for the engine.
    second->selectTab(SettingsTab::calibration);
    press(second, "button-recapture");
    auto* recapture = second->pane()->findChild<QAbstractButton*>(QStringLiteral("button-recapture"));
    EXPECT_EQ(recapture->text(), "Hold…");
    EXPECT_TRUE(second->slouchBusy());
    rig.settle();
    ASSERT_TRUE(fs::exists(harness.dir.path() / "calibration.json")) << "nothing runs before the engine's parts";
    ASSERT_TRUE(fs::exists(events));

    rig.withCoordinator = true;
    // partsArrived is called twice; every held action must run once, seen as a single audit entry.
    rig.router.partsArrived();
    rig.settle();
    rig.router.partsArrived();
    rig.settle();
    EXPECT_FALSE(fs::exists(harness.dir.path() / "calibration.json"));
    EXPECT_FALSE(fs::exists(harness.dir.path() / AutoPoolStore::fileName));
    EXPECT_FALSE(rig.engine.harness.storedDay(stored->date).has_value());
    EXPECT_FALSE(fs::exists(events));
    const std::vector<MCPAuditEntry> audit = rig.inbox.recentAudit(10);
    ASSERT_EQ(audit.size(), 1u) << "one reset";
    EXPECT_EQ(audit[0].mode, "reset_all");
    // The window still open got its follow-ups; its re-capture ran after the delete had taken the baseline.
    ASSERT_TRUE(second);
    EXPECT_EQ(second->auditEntries().size(), 1u);
    EXPECT_FALSE(second->slouchBusy());
    // The re-capture ran after the delete removed the baseline, so it ends with the unstable
    // failure line and no profile.
    EXPECT_EQ(second->calibrationNotice(), Copy::calibrationFailureLine(CalibrationFailure::unstable));
    EXPECT_FALSE(second->profile());

    // What the engine saves from now on is the fresh day the delete left, not the one it had loaded before.
    rig.engine.harness.pipeline->shutdown();
    rig.settle();
    const std::optional<DayLedger> saved = rig.engine.harness.storedDay(stored->date);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->monitoredSeconds, 0);
    EXPECT_TRUE(saved->buckets.empty());
}

// Between the coordinator's creation and the hand-over a new window holds its actions too, so an action taken in
// both windows runs once; a window that showed the stored baseline shows what the held delete left.
TEST(WindowRoutingTest, UntilTheHandOverEveryWindowHoldsAndAfterItShowsWhatTheHeldActionsLeft) {
    // Reset, delete and recalibrate taken in one window, then again in a window opened after the
    // coordinator exists but before the hand-over: each runs once at the hand-over.
    RouterRig rig(true);
    rig.withCoordinator = false;
    rig.realSettingsWindows = true;
    rig.support = rig.dir.path() / "support";
    rig.dialogs = SettingsDialogs{.runSave = {}, .runAlert = [](QMessageBox& box) {
                                      for (QAbstractButton* button : box.buttons())
                                          if (box.buttonRole(button) == QMessageBox::DestructiveRole) button->click();
                                  }};
    auto openView = [&](SettingsTab tab) {
        rig.router.openSettings(tab);
        return QPointer<SettingsView>(rig.settingsWindows.window()->findChild<SettingsView*>());
    };
    auto press = [](SettingsView* view, const char* name) {
        auto* button = view->pane()->findChild<QAbstractButton*>(QString::fromUtf8(name));
        ASSERT_TRUE(button) << name;
        button->click();
    };
    const fs::path calibration = rig.engine.harness.dir.path() / "calibration.json";

    // Read ahead at launch, the stored baseline shows from the pane's first frame.
    rig.router.readStoredAhead();
    rig.settle();
    QPointer<SettingsView> early = openView(SettingsTab::calibration);
    EXPECT_EQ(early->profile(), rig.engine.harness.profile()) << "the stored baseline, before the engine";
    early->selectTab(SettingsTab::mcp);
    press(early, "button-reset-all");
    early->selectTab(SettingsTab::privacy);
    press(early, "button-delete");
    early->selectTab(SettingsTab::calibration);
    rig.settle();
    EXPECT_EQ(early->profile(), rig.engine.harness.profile());

    // Pressed last, so the recalibration is held after the delete and the reset.
    press(early, "button-recalibrate");

    // The coordinator exists; the parts have not been handed over yet.
    rig.withCoordinator = true;
    QPointer<SettingsView> later = openView(SettingsTab::mcp);
    EXPECT_EQ(later->context().coordinator, nullptr);
    press(later, "button-reset-all");
    // Calling the context's callback directly has the same effect as pressing the button.
    later->context().onRecalibrate();
    rig.settle();
    EXPECT_TRUE(rig.inbox.recentAudit(10).empty()) << "nothing runs before the hand-over";
    EXPECT_TRUE(fs::exists(calibration));
    EXPECT_TRUE(rig.shown.guides.empty());

    rig.router.partsArrived();
    rig.settle();
    // One guide and one reset, though both were asked for in two windows.
    EXPECT_EQ(rig.shown.guides.size(), 1u) << "one guide, asked for in both windows";
    EXPECT_FALSE(fs::exists(calibration));
    EXPECT_EQ(rig.inbox.recentAudit(10).size(), 1u) << "one reset, asked for in both windows";
    ASSERT_TRUE(early && later);
    EXPECT_EQ(later->auditEntries().size(), 1u);
    EXPECT_FALSE(early->profile()) << "the baseline the delete took";
    auto* baselineSub = early->pane()->findChild<StyledLabel*>(QStringLiteral("baseline-sub"));
    ASSERT_TRUE(baselineSub);
    // The baseline label shows the text for no baseline, matching the profile the delete removed.
    EXPECT_EQ(baselineSub->text().toStdString(), SettingsLines::baselineSub(std::nullopt, early->calendar()));
}

// Before the hand-over the MCP pane shows the audit log as stored: its newest decodable entries, read once away
// from the GUI thread; a window opened once that read is in shows them from its first frame.
TEST(WindowRoutingTest, BeforeTheHandOverTheMcpPaneShowsTheStoredAuditReadOnceAwayFromTheGuiThread) {
    // The log holds auditLimit + 2 entries plus one cut line; the pane must show the newest
    // auditLimit decodable entries, newest first.
    RouterRig rig;
    rig.withCoordinator = false;
    rig.realSettingsWindows = true;
    rig.support = rig.dir.path();  // the watcher's log is the one in the support folder
    const Instant start = std::chrono::floor<std::chrono::seconds>(rig.engine.harness.clock.now());
    std::vector<MCPAuditEntry> written;
    std::string log;
    for (int i = 0; i < SettingsContext::auditLimit + 2; ++i) {
        written.push_back({.at = start + std::chrono::minutes(i), .key = "heavy_enter_s", .value = 20.0 + i,
                           .approved = true, .mode = "auto"});
        log += written.back().encode().value() + "\n";
        if (i == SettingsContext::auditLimit) log += "{\"cut\": \n";  // neither shows nor counts
    }
    fs::create_directories(rig.dir.path() / "mcp");
    std::ofstream(MCPAuditLog::in(rig.dir.path() / "mcp")) << log;
    // Iterating in reverse puts the newest entry first, as the pane lists them.
    const std::vector<MCPAuditEntry> newestTen(written.rbegin(), written.rbegin() + SettingsContext::auditLimit);
    auto openView = [&] {
        rig.router.openSettings(SettingsTab::mcp);
        return QPointer<SettingsView>(rig.settingsWindows.window()->findChild<SettingsView*>());
    };

    rig.router.readStoredAhead();
    QPointer<SettingsView> early = openView();
    // The read runs on the reader, so before settling the first window shows nothing.
    EXPECT_TRUE(early->auditEntries().empty()) << "nothing is read on the GUI thread";
    rig.settle();
    EXPECT_EQ(early->auditEntries(), newestTen);
    EXPECT_EQ(early->findChildren<StyledLabel*>(QStringLiteral("audit-line")).size(), newestTen.size());

    QPointer<SettingsView> later = openView();
    // A window opened after the read is in takes the entries already read, and its context has no
    // inbox before the hand-over.
    EXPECT_EQ(later->auditEntries(), newestTen) << "from the first frame";
    EXPECT_EQ(later->context().mcpInbox, nullptr);
}

// The tray's pause choices before the engine: the last one counts, ending where it would have when chosen.
TEST(WindowRoutingTest, APauseChosenBeforeTheEngineEndsAsChosen) {
    // The tray's last pause choice wins and keeps the end it had when chosen: until tomorrow then
    // one hour at 2 s gives an end at 2 + 3600 = 3602 s after the first choice.
    struct Case {
        std::vector<const char*> chosen;
        double chosenAfterS;               // when the last choice was made, after the first
        std::optional<double> endsAfterS;  // none: until tomorrow
    };
    const Case cases[] = {
        {{"Pause 15 min"}, 0, 900},
        {{"Pause until tomorrow", "Pause 1 hour"}, 2, 3602},
        {{"Pause 15 min", "Pause until tomorrow"}, 2, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen.back());
        RouterRig rig(true);
        rig.withCoordinator = false;
        // The tray runs on its own clock, so choices can be timed apart from the engine's clock.
        FakeClock clock{rig.engine.harness.clock.now()};  // the engine's moment, moved on its own
        const Instant first = clock.now();
        test::ManualTimerFactory timers(clock);
        StatusItemController item(timers, clock);
        StatusItemController::Callbacks callbacks;
        callbacks.onPause = [&](EngineAction choice, PauseEnd end) { rig.router.pause(choice, end); };
        item.setCallbacks(callbacks);
        for (std::size_t i = 0; i < c.chosen.size(); ++i) {
            // Only the last choice is moved to its time; earlier ones stay at the first moment.
            if (i + 1 == c.chosen.size()) clock.set(addSeconds(first, c.chosenAfterS));
            for (QAction* action : item.menu().actions())
                if (action->text() == QString::fromUtf8(c.chosen[i])) action->trigger();
        }
        rig.settle();
        // Nothing is paused before the parts arrive.
        EXPECT_FALSE(rig.engine.coordinator->latest().runState.is<RunState::Paused>());

        // The 5 s before the hand-over do not move the end, which counts from when the pause was
        // chosen.
        clock.advance(5);  // the parts arrive later
        rig.withCoordinator = true;
        rig.router.partsArrived();
        rig.settle();
        const PauseEnd expected = c.endsAfterS ? PauseEnd{PauseEnd::At{addSeconds(first, *c.endsAfterS)}}
                                               : PauseEnd{PauseEnd::UntilTomorrow{}};
        EXPECT_EQ(rig.engine.coordinator->latest().runState, (RunState{RunState::Paused{expected}}));
    }
}

// The quit line names each held action once, in the order taken, and nothing when nothing is held
// or the held actions were already carried out.
TEST(WindowRoutingTest, QuittingBeforeTheEngineNamesWhatWasHeldInOneLine) {
    struct Case {
        const char* what;
        std::function<void(RouterRig&)> take;
        bool partsArrive;
        std::string said;
    };
    const Case cases[] = {
        {"nothing held", [](RouterRig&) {}, false, ""},
        {"a recalibration and a pause",
         [](RouterRig& rig) {
             // Asked twice around a pause, the recalibration is still named once, before the
             // pause.
             rig.router.openRecalibration();
             rig.router.pause(EngineAction::pause1h, PauseEnd{PauseEnd::UntilTomorrow{}});
             rig.router.openRecalibration();
         },
         false, "OSTREL: quitting before the engine was ready — not carried out: recalibration, pause 1 hour\n"},
        {"carried out already",
         [](RouterRig& rig) { rig.router.pause(EngineAction::pause15, PauseEnd{PauseEnd::UntilTomorrow{}}); }, true,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RouterRig rig;
        rig.withCoordinator = false;
        c.take(rig);
        if (c.partsArrive) {
            rig.withCoordinator = true;
            rig.router.partsArrived();
        }
        testing::internal::CaptureStderr();
        rig.router.reportHeldOnQuit();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said);
    }
}

// The coordinator exists by default, yet the guide is held until partsArrived; its completion
// reaches onCalibrated.
TEST(WindowRoutingTest, TheGuidesCompletionRecordsTheCalibrationContext) {
    RouterRig rig;
    // The coordinator exists; until the hand-over the guide is held.
    rig.router.openRecalibration();
    EXPECT_TRUE(rig.shown.guides.empty());
    rig.router.partsArrived();
    ASSERT_EQ(rig.shown.guides.size(), 1u);
    EXPECT_EQ(rig.calibrated, 0);
    rig.shown.guides[0]();
    EXPECT_EQ(rig.calibrated, 1);

    rig.router.openRecalibration();
    EXPECT_EQ(rig.shown.guides.size(), 2u) << "at once after the hand-over";
}

// ---- Context observation ----

TEST(ContextObservationTest, ScreenAndCameraChangesEachGiveOneReevaluation) {
    // Start re-evaluates once; screen signals are queued and folded into one re-evaluation per
    // turn, and each camera change, connected or disconnected, gives one more.
    CameraNotices cameras;
    int reevaluations = 0;
    ContextObservation observation(&cameras, [&] { ++reevaluations; });
    observation.start();
    EXPECT_EQ(reevaluations, 1) << "once at start";

    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    emit screen->geometryChanged(QRect(0, 0, 1280, 800));
    emit qApp->primaryScreenChanged(screen);
    EXPECT_EQ(reevaluations, 1) << "queued, not at once";
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(reevaluations, 2) << "two notices in one turn, one re-evaluation";

    cameras.post({VideoDeviceMonitor::Notice::Kind::connected, "/dev/video2"});
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(reevaluations, 3);
    cameras.post({VideoDeviceMonitor::Notice::Kind::disconnected, "/dev/video2"});
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(reevaluations, 4);
}

}  // namespace
}  // namespace ostrel
