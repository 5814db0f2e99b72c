// The window routes: what the settings window, the dashboard, the recalibration guide and the sign-in window are
// handed, and where re-opening goes. Asserted on what reaches the window controllers.
#include "App/WindowRouting.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <vector>

#include "Account/SessionModel.hpp"
#include "App/CameraNotices.hpp"
#include "App/ContextObservation.hpp"
#include "Calibration/ContextHintModel.hpp"
#include "CoordinatedPipeline.hpp"
#include "MCP/MCPInboxWatcher.hpp"
#include "Nudge/L3NotificationController.hpp"
#include "Settings/AppSettings.hpp"
#include "Settings/SettingsStore.hpp"
#include "Store/DayStore.hpp"
#include "TempDir.hpp"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

struct Shown {
    std::vector<std::pair<SettingsTab, SettingsContext>> settings;
    std::vector<DashboardInputs> dashboards;
    std::vector<std::function<void()>> guides;  // the completion each guide got
    std::vector<SessionModel*> signIns;
};

// A router over a real engine, coordinator, stores, settings and inbox watcher, with window controllers that write
// down what they are handed.
struct RouterRig {
    test::TempDir dir;
    AppSettings settings{openSettingsFile(QString::fromStdString((dir.path() / "settings.ini").string()))};
    test::CoordinatedPipeline engine;
    ManualExecutor worker{engine.harness.clock};
    SessionModel session{nullptr};
    L3NotificationController l3{QDBusConnection(QStringLiteral("no bus"))};
    MCPInboxWatcher inbox{*engine.coordinator, settings, dir.path() / "mcp"};
    ContextHintModel hint{std::nullopt, settings, [](bool) {}};
    std::optional<fs::path> support = dir.path() / "support";
    bool withCoordinator = true;
    // What the dashboard shows before the engine is there; none in the rig unless a test sets it.
    std::optional<EngineUpdate> startingUpdate;
    int analyticsSwitchedOff = 0;
    int calibrated = 0;
    QWidget* onboarding = nullptr;
    Shown shown;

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
                            .supportFolder = [this] { return support; },
                            .switchAnalyticsOff = [this] { ++analyticsSwitchedOff; },
                            .onCalibrated = [this] { ++calibrated; },
                            .clock = engine.harness.clock},
        WindowRouter::Presenters{
            .showSettings =
                [this](AppSettings& shownSettings, SettingsTab tab, SettingsContext context) {
                    EXPECT_EQ(&shownSettings, &settings);
                    shown.settings.emplace_back(tab, std::move(context));
                },
            .showDashboard = [this](const DashboardInputs& inputs) { shown.dashboards.push_back(inputs); },
            .showGuide =
                [this](PostureCoordinator& coordinator, std::function<void()> done) {
                    EXPECT_EQ(&coordinator, &*engine.coordinator);
                    shown.guides.push_back(std::move(done));
                },
            .showSignIn = [this](SessionModel& shownSession) { shown.signIns.push_back(&shownSession); },
            .onboardingWindow = [this] { return onboarding; }}};

    void settle() { engine.settle(&worker); }
};

TEST(WindowRoutingTest, SettingsGetTheirTabAndEveryFieldOfTheContext) {
    RouterRig rig;
    rig.router.openSettings(SettingsTab::nudges);
    ASSERT_EQ(rig.shown.settings.size(), 1u);
    const auto& [tab, context] = rig.shown.settings[0];
    EXPECT_EQ(tab, SettingsTab::nudges);
    EXPECT_EQ(context.coordinator, &*rig.engine.coordinator);
    EXPECT_EQ(context.dayStore, rig.engine.harness.dayStore.get());
    EXPECT_EQ(context.eventsDirectory, *rig.support / "events");
    EXPECT_EQ(context.daysDirectory, *rig.support / "days");
    EXPECT_FALSE(context.fixtureProfile.has_value());
    EXPECT_FALSE(context.fixtureAccount.has_value());
    EXPECT_EQ(context.l3Controller, &rig.l3);
    EXPECT_EQ(context.mcpInbox, &rig.inbox);
    EXPECT_EQ(context.session, &rig.session);
    EXPECT_EQ(context.mismatch, rig.hint.mismatch());
    EXPECT_EQ(context.worker, &rig.worker);

    ASSERT_TRUE(context.switchAnalyticsOff);
    context.switchAnalyticsOff();
    EXPECT_EQ(rig.analyticsSwitchedOff, 1);
    context.onSignIn();
    EXPECT_EQ(rig.shown.signIns, std::vector<SessionModel*>{&rig.session});
    context.onRecalibrate();
    EXPECT_EQ(rig.shown.guides.size(), 1u);
}

TEST(WindowRoutingTest, WithoutASupportFolderBothDirectoriesAreNone) {
    RouterRig rig;
    rig.support.reset();
    rig.router.openSettings(SettingsTab::general);
    ASSERT_EQ(rig.shown.settings.size(), 1u);
    EXPECT_EQ(rig.shown.settings[0].first, SettingsTab::general);
    EXPECT_FALSE(rig.shown.settings[0].second.eventsDirectory.has_value());
    EXPECT_FALSE(rig.shown.settings[0].second.daysDirectory.has_value());
}

TEST(WindowRoutingTest, EachDashboardOpeningHandsOverTheFiguresOfItsMoment) {
    RouterRig rig;
    const DayKey previous{2026, 3, 1};
    DayLedger stored = DayLedger::fresh("device-1", previous, FatigueState::zero(previous));
    ASSERT_TRUE(rig.engine.harness.dayStore->save(stored).ok());

    rig.router.openDashboard();
    EXPECT_TRUE(rig.shown.dashboards.empty()) << "the stored days are read on the worker first";
    rig.settle();
    ASSERT_EQ(rig.shown.dashboards.size(), 1u);
    EXPECT_EQ(rig.shown.dashboards[0].update, rig.engine.coordinator->latest());
    ASSERT_TRUE(rig.shown.dashboards[0].yesterday.has_value());
    EXPECT_EQ(rig.shown.dashboards[0].yesterday->date, previous);
    EXPECT_EQ(rig.shown.dashboards[0].now, rig.engine.harness.clock.now());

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
    rig.router.reopen();
    rig.settle();
    EXPECT_EQ(rig.shown.dashboards.size(), 2u);

    rig.withCoordinator = false;
    rig.router.reopen();
    rig.settle();
    EXPECT_EQ(rig.shown.dashboards.size(), 2u) << "before the composition there is nothing to show";
}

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

TEST(WindowRoutingTest, TheGuidesCompletionRecordsTheCalibrationContext) {
    RouterRig rig;
    rig.router.openRecalibration();
    ASSERT_EQ(rig.shown.guides.size(), 1u);
    EXPECT_EQ(rig.calibrated, 0);
    rig.shown.guides[0]();
    EXPECT_EQ(rig.calibrated, 1);

    rig.withCoordinator = false;
    rig.router.openRecalibration();
    EXPECT_EQ(rig.shown.guides.size(), 1u);
}

// ---- Context observation ----

TEST(ContextObservationTest, ScreenAndCameraChangesEachGiveOneReevaluation) {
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
