// The composition of the running application in this process: what it puts together does not wait on the
// account backend, and what the user asks of the engine before it arrives is carried out once it does.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>

#include "Account/SessionModel.hpp"
#include "Account/SignInView.hpp"
#include "Account/SupabaseAuthService.hpp"
#include "App/AppDelegate.hpp"
#include "App/LaunchMode.hpp"
#include "App/PostureCoordinator.hpp"
#include "Copy/Copy.hpp"
#include "DesignSystem/StyledLabel.hpp"
#include "Engine/Devices/EngineSelection.hpp"
#include "FakeAuthBackend.hpp"
#include "Foundation/Time.hpp"
#include "MCP/MCPAuditLog.hpp"
#include "MCP/MCPInboxWatcher.hpp"
#include "ScopedOverrides.hpp"
#include "SeededDays.hpp"
#include "Settings/AppSettings.hpp"
#include "Settings/SettingsStore.hpp"
#include "Settings/SettingsView/SettingsBlocks.hpp"
#include "Settings/SettingsView/SettingsLines.hpp"
#include "Settings/SettingsView/SettingsView.hpp"
#include "Store/CalibrationStore.hpp"
#include "Store/DayStore.hpp"
#include "TempDir.hpp"
#include "WaitUntil.hpp"

namespace ostrel {
namespace {

using OstrelJSON::Json;

// A stored session whose access token ran out an hour ago, so restoring it asks the backend for a renewal.
std::string expiredSession() {
    const std::int64_t expiredAtS = unixSecondsFloor(SystemClock::shared().now()) - 3600;
    const Json user = {{"id", "0f3a2b4c-1111-4222-8333-944455556666"}, {"email", "mira@example.com"}};
    return Json{{"access_token", "old"}, {"refresh_token", "refresh-1"}, {"expires_at", expiredAtS}, {"user", user}}
        .dump();
}

// The end-to-end inputs (a simulated camera that is always allowed), switched on for one test.
struct EndToEndRun {
    ~EndToEndRun() {
        for (QWidget* widget : QApplication::topLevelWidgets()) widget->close();
        QApplication::processEvents();
    }
    test::ScopedEnv endToEnd{std::string(LaunchEnv::endToEnd), "1"};
};

TEST(StartupOrderTest, AnAccountBackendThatNeverAnswersHoldsBackNeitherObserversNorOnboarding) {
    test::FakeAuthBackend backend;
    backend.route("/auth/v1/token?grant_type=refresh_token", {.hang = true});
    auto tokens = std::make_shared<MemoryTokenStore>();
    tokens->write(expiredSession(), [] {});
    SupabaseAuthService::Options options;
    options.tokens = tokens;
    options.timeoutS = 120;  // the restore stays open for the whole test
    auto service = SupabaseAuthService::create({backend.url(), "anon-public-key"}, options);
    ASSERT_TRUE(service);
    bool restoreReturned = false;

    EndToEndRun run;
    {
        AppDelegate delegate;
        delegate.useSession(std::make_unique<SessionModel>(std::move(service)));
        QObject::connect(&delegate.session(), &SessionModel::changed, [&] { restoreReturned = true; });
        delegate.composeAndStart();

        ASSERT_TRUE(test::waitUntil([&] { return !backend.requests().empty(); }))
            << "the restore never asked the backend";
        EXPECT_TRUE(test::waitUntil([&] {
            return delegate.nudgeRoutingStarted() && delegate.systemObserversStarted() &&
                   delegate.onboardingComposed();
        }));
        EXPECT_TRUE(delegate.nudgeRoutingStarted());
        EXPECT_TRUE(delegate.systemObserversStarted());
        EXPECT_TRUE(delegate.onboardingComposed());
        EXPECT_FALSE(restoreReturned);
        EXPECT_EQ(backend.requests().front().target, "/auth/v1/token?grant_type=refresh_token");
        delegate.applicationWillTerminate();
    }
}

// A build of the engine's runtime that runs until the test lets it end, or by itself after a minute, so that a wait
// for it that nothing gives up fails a test rather than hangs it. Shared with the build's thread, which may outlive
// the test's scope.
struct EndlessBuild {
    SelectedRuntime run() {
        started = true;
        letGoFuture.wait_for(std::chrono::minutes(1));
        ended = true;
        return {};
    }

    std::atomic<bool> started = false;
    std::atomic<bool> ended = false;
    std::promise<void> letGo;
    std::shared_future<void> letGoFuture = letGo.get_future().share();
};

// A delegate that goes does not wait for a model's build still on its way, whether the quit's notice came before or
// not: its end returns while the build runs on (main() then ends the process under it).
TEST(StartupOrderTest, ADelegateThatGoesDoesNotWaitForTheModelsBuild) {
    for (const bool quitFirst : {true, false}) {
        SCOPED_TRACE(quitFirst ? "after the quit's notice" : "without the quit's notice");
        test::TempDir support;
        test::ScopedEnv supportDir{"OSTREL_SUPPORT_DIR", support.path().string()};
        EndToEndRun run;
        const auto build = std::make_shared<EndlessBuild>();
        auto delegate = std::make_unique<AppDelegate>();
        // Built on the application worker in the model's place, through the delegate's own build.
        delegate->holdEngineUntil(
            [handle = delegate->runtimeBuild(), build]() mutable { handle.run([build] { return build->run(); }); });
        delegate->composeAndStart();
        ASSERT_TRUE(test::waitUntil([&] { return build->started.load(); })) << "the build never began";
        if (quitFirst) delegate->applicationWillTerminate();
        delegate.reset();
        EXPECT_FALSE(build->ended) << "the delegate's end waited for the build";
        build->letGo.set_value();
    }
}

// Holds the engine's hand-over back until the test opens it; opened at the latest when it goes, before the
// delegate declared ahead of it, so a test that fails early never leaves the application worker waiting.
class EngineGate {
public:
    ~EngineGate() { open(); }
    std::function<void()> gate() {
        return [opened = opened_] { opened.wait(); };
    }
    void open() {
        if (!std::exchange(isOpen_, true)) open_.set_value();
    }

private:
    std::promise<void> open_;
    std::shared_future<void> opened_ = open_.get_future().share();
    bool isOpen_ = false;
};

// A real launch over a support folder of its own, from a finished onboarding, whose engine waits at the gate.
class EarlyActionsTest : public ::testing::Test {
protected:
    EarlyActionsTest() { openApplicationSettings()->store(SettingsKey::onboardingCompleted, true); }

    void TearDown() override {
        for (QWidget* widget : QApplication::topLevelWidgets()) widget->close();
        QApplication::processEvents();
    }

    void launch() {
        delegate_->holdEngineUntil(engine_.gate());
        delegate_->applicationDidFinishLaunching(LaunchPath::compose);
        // The composition the launch queued, begun now: the tray's routes work from here on.
        delegate_->composeAndStart();
    }
    // The application quits and is gone, its engine's last jobs done.
    void quit() {
        delegate_->applicationWillTerminate();
        delegate_.reset();
    }

    // Chooses `title` from the tray's menu, as built when it opens.
    static void chooseFromTrayMenu(std::string_view title) {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* menu = qobject_cast<QMenu*>(widget);
            if (!menu) continue;
            menu->popup({0, 0});
            for (QAction* action : menu->actions()) {
                if (action->text().toStdString() != title) continue;
                menu->hide();
                action->trigger();
                return;
            }
            menu->hide();
        }
        ADD_FAILURE() << "no tray menu offers " << title;
    }

    // The settings window the tray menu opened, on `tab`.
    // The settings view of the window the tray menu opens; `besides` names one open already.
    static SettingsView* openSettings(SettingsTab tab, const SettingsView* besides = nullptr) {
        chooseFromTrayMenu(Copy::menuSettings);
        SettingsView* view = nullptr;
        test::waitUntil([&] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* found = qobject_cast<SettingsView*>(widget);
                if (!found) found = widget->findChild<SettingsView*>();
                if (found && found != besides && widget->isVisible()) view = found;
            }
            return view != nullptr;
        });
        if (view) view->selectTab(tab);
        return view;
    }

    // Answers the next modal alert with the button named `title`, once. The watch belongs to the test: it stops
    // when it has answered, and at the latest when the test ends, so no later test's alert is answered by it.
    void answerAlert(std::string_view title) {
        alertWatch_ = std::make_unique<QTimer>();
        QTimer* poll = alertWatch_.get();
        QObject::connect(poll, &QTimer::timeout, [poll, title = std::string(title)] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            for (QAbstractButton* button : box->buttons()) {
                // Once it answers clicks: it holds them back for its first second with the keyboard.
                if (button->text().toStdString() != title || !button->isEnabled()) continue;
                poll->stop();
                button->click();
                return;
            }
        });
        poll->start(10);
    }
    bool answeringAlert() const { return alertWatch_ && alertWatch_->isActive(); }

    static QAbstractButton* button(SettingsView& view, const char* name) {
        return view.findChild<QAbstractButton*>(QString::fromLatin1(name));
    }

    test::TempDir support_;
    test::ScopedEnv supportDir_{"OSTREL_SUPPORT_DIR", support_.path().string()};
    test::RestoreOnExit onboarding_{[] { openApplicationSettings()->remove(SettingsKey::onboardingCompleted); }};
    std::unique_ptr<AppDelegate> delegate_ = std::make_unique<AppDelegate>();
    EngineGate engine_;
    std::unique_ptr<QTimer> alertWatch_;
};

TEST_F(EarlyActionsTest, DeleteEverythingBeforeTheEngineEmptiesTheFolderOnceItArrivesAndTheNextDayIsFresh) {
    const std::filesystem::path& support = support_.path();
    const int seededSeconds = 3600;
    test::storeDayBefore(support, 0, seededSeconds);
    test::storeDayBefore(support, 1, seededSeconds);
    const Instant now = SystemClock::shared().now();
    ASSERT_TRUE(CalibrationStore(support / CalibrationStore::fileName)
                    .save({.source = BaselineSource::explicit_,
                           .baselineNfDeg = 12,
                           .baselineTorsoPitchDeg = 4,
                           .slouch = std::nullopt,
                           .calibratedAt = now,
                           .cameraID = std::string(CalibrationProfile::defaultCameraID)}));
    ASSERT_TRUE(AutoPoolStore(support / AutoPoolStore::fileName)
                    .save({{.medianNf = 11, .medianTorsoPitchDeg = 3, .cameraID = "default", .endedAt = now}}));
    std::filesystem::create_directories(support / "events");
    std::ofstream(support / "events" / "earlier.jsonl") << "{}\n";

    launch();
    SettingsView* view = openSettings(SettingsTab::privacy);
    ASSERT_NE(view, nullptr);
    answerAlert(Copy::deleteConfirmYes);
    button(*view, "button-delete")->click();
    EXPECT_FALSE(answeringAlert()) << "the alert was answered";
    // Held: nothing is gone while the engine is on its way, and the stored baseline still shows.
    EXPECT_TRUE(std::filesystem::exists(support / CalibrationStore::fileName));
    EXPECT_TRUE(std::filesystem::exists(support / "days"));
    view->selectTab(SettingsTab::calibration);
    EXPECT_TRUE(test::waitUntil([&] { return view->profile().has_value(); })) << "the stored baseline";

    engine_.open();
    // The engine may write today's day again right after the delete; only a fresh one.
    const std::filesystem::path yesterday = support / "days" / DayStore::fileName(test::dayBefore(1));
    const auto gone = [&] {
        return !std::filesystem::exists(support / CalibrationStore::fileName) &&
               !std::filesystem::exists(support / AutoPoolStore::fileName) &&
               !std::filesystem::exists(support / "events") && !std::filesystem::exists(yesterday);
    };
    EXPECT_TRUE(test::waitUntil(gone)) << "the held delete was not carried out";
    EXPECT_TRUE(delegate_->pipelineStarted());
    // The window that showed the baseline shows what the delete left.
    EXPECT_TRUE(test::waitUntil([&] { return !view->profile().has_value(); })) << "the deleted baseline still shows";
    auto* baselineSub = view->findChild<StyledLabel*>(QStringLiteral("baseline-sub"));
    ASSERT_NE(baselineSub, nullptr);
    EXPECT_EQ(baselineSub->text().toStdString(), SettingsLines::baselineSub(std::nullopt, view->calendar()));

    quit();
    const auto expectDeletedAndTodayFresh = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_FALSE(std::filesystem::exists(support / CalibrationStore::fileName));
        EXPECT_FALSE(std::filesystem::exists(support / AutoPoolStore::fileName));
        EXPECT_FALSE(std::filesystem::exists(yesterday));
        CalibrationStore calibration(support / CalibrationStore::fileName);
        auto saved = DayStore(support / "days", calibration).load(test::dayBefore(0));
        ASSERT_TRUE(saved.ok());
        ASSERT_TRUE(saved.value().has_value()) << "the quit saved no day";
        EXPECT_NE(saved.value()->deviceID, test::seededDevice);
        EXPECT_LT(saved.value()->monitoredSeconds, seededSeconds);
    };
    expectDeletedAndTodayFresh("after the launch that deleted");

    // The next start finds the folder as the delete left it: nothing of the old data comes back.
    delegate_ = std::make_unique<AppDelegate>();
    delegate_->applicationDidFinishLaunching(LaunchPath::compose);
    delegate_->composeAndStart();
    EXPECT_TRUE(test::waitUntil([&] { return delegate_->pipelineStarted(); })) << "the next start's engine";
    quit();
    expectDeletedAndTodayFresh("after the next start");
}

TEST_F(EarlyActionsTest, ASlouchRecaptureBeforeTheEngineHoldsItsButtonAndRunsOnceTheEngineArrives) {
    launch();
    SettingsView* view = openSettings(SettingsTab::calibration);
    ASSERT_NE(view, nullptr);
    QAbstractButton* recapture = button(*view, "button-recapture");
    ASSERT_NE(recapture, nullptr);
    recapture->click();
    EXPECT_TRUE(view->slouchBusy());
    EXPECT_EQ(recapture->text(), "Hold…");

    engine_.open();
    // No baseline is stored here, so the engine answers the capture with its failure line.
    EXPECT_TRUE(test::waitUntil([&] { return !view->slouchBusy(); })) << "the held capture never ended";
    EXPECT_EQ(view->calibrationNotice(), Copy::calibrationFailureLine(CalibrationFailure::unstable));
    auto* notice = view->findChild<StyledLabel*>(QStringLiteral("calibration-notice"));
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisibleTo(view));
    EXPECT_EQ(recapture->text().toStdString(), Copy::calRecapture);
    quit();
}

// A keep period this version does not know and a stored baseline, shown by a window opened before the engine
// from its first frame: the Privacy pane selects no period and says every day is kept, the Calibration pane shows
// the stored baseline.
TEST_F(EarlyActionsTest, ASettingsWindowOpenedBeforeTheEngineShowsWhatIsStored) {
    const test::RestoreOnExit retention{[] { openApplicationSettings()->remove(SettingsKey::retention); }};
    openApplicationSettings()->store(SettingsKey::retention, QStringLiteral("y2"));
    const CalibrationProfile stored{.source = BaselineSource::explicit_,
                                    .baselineNfDeg = 12,
                                    .baselineTorsoPitchDeg = 4,
                                    .slouch = std::nullopt,
                                    .calibratedAt = SystemClock::shared().now(),
                                    .cameraID = std::string(CalibrationProfile::defaultCameraID)};
    ASSERT_TRUE(CalibrationStore(support_.path() / CalibrationStore::fileName).save(stored));

    launch();
    SettingsView* view = openSettings(SettingsTab::privacy);
    ASSERT_NE(view, nullptr);
    auto* pills = view->findChild<SettingsPills*>(QStringLiteral("pills-retention"));
    auto* note = view->findChild<StyledLabel*>(QStringLiteral("retention-waiting-note"));
    ASSERT_TRUE(pills && note);
    for (int i = 0; i < pills->count(); ++i) EXPECT_FALSE(pills->isSelected(i)) << i;
    EXPECT_TRUE(note->isVisibleTo(view));

    view->selectTab(SettingsTab::calibration);
    auto* baselineSub = view->findChild<StyledLabel*>(QStringLiteral("baseline-sub"));
    ASSERT_NE(baselineSub, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return view->profile().has_value(); })) << "the stored baseline";
    EXPECT_EQ(view->profile(), CalibrationStore(support_.path() / CalibrationStore::fileName).load());
    EXPECT_EQ(baselineSub->text().toStdString(), SettingsLines::baselineSub(stored, view->calendar()));
    EXPECT_FALSE(delegate_->pipelineStarted()) << "all of it before the engine";

    engine_.open();
    EXPECT_TRUE(test::waitUntil([&] { return view->context().coordinator != nullptr; }));
    quit();
}

// The MCP pane before the engine shows the audit log as stored; a reset asked for meanwhile is held, and once the
// engine is there its "all" entry stands on top of them, also in a window opened after the reset was asked for.
TEST_F(EarlyActionsTest, AnMcpPaneOpenedBeforeTheEngineShowsTheStoredAuditAndTheHeldResetOnTopAfterIt) {
    // The log keeps whole seconds.
    const Instant now = std::chrono::floor<std::chrono::seconds>(SystemClock::shared().now());
    const std::vector<MCPAuditEntry> stored = {
        {.at = now - std::chrono::hours(2), .key = "heavy_enter_s", .value = 30, .approved = true, .mode = "auto"},
        {.at = now - std::chrono::hours(1), .key = "watch_enter_kg", .value = 14, .approved = false, .mode = "prompt"},
    };
    std::filesystem::create_directories(support_.path() / "mcp");
    {
        std::ofstream log(MCPAuditLog::in(support_.path() / "mcp"));
        for (const MCPAuditEntry& entry : stored) log << entry.encode().value() << '\n';
    }
    auto shownLines = [](SettingsView& view) {
        std::vector<std::string> lines;
        for (StyledLabel* line : view.findChildren<StyledLabel*>(QStringLiteral("audit-line"))) {
            if (line->isVisibleTo(&view)) lines.push_back(line->text().toStdString());
        }
        return lines;
    };

    launch();
    SettingsView* view = openSettings(SettingsTab::mcp);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return shownLines(*view).size() == 2; })) << "the stored entries";
    EXPECT_EQ(shownLines(*view), (std::vector<std::string>{SettingsLines::auditLine(stored[1], view->calendar()),
                                                           SettingsLines::auditLine(stored[0], view->calendar())}))
        << "newest first";
    EXPECT_EQ(view->context().mcpInbox, nullptr) << "all of it before the hand-over";
    EXPECT_FALSE(delegate_->pipelineStarted());

    QAbstractButton* reset = button(*view, "button-reset-all");
    ASSERT_NE(reset, nullptr);
    reset->click();
    EXPECT_EQ(shownLines(*view).size(), 2u) << "the reset waits for the engine";
    SettingsView* later = openSettings(SettingsTab::mcp, view);
    ASSERT_NE(later, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return shownLines(*later).size() == 2; })) << "the second window's list";

    engine_.open();
    for (SettingsView* shown : {view, later}) {
        SCOPED_TRACE(shown == view ? "the window that asked" : "the window opened after");
        ASSERT_TRUE(test::waitUntil([&] { return shownLines(*shown).size() == 3; })) << "the reset's entry never showed";
        ASSERT_EQ(shown->auditEntries().size(), 3u);
        EXPECT_EQ(shown->auditEntries()[0].key, "all");
        EXPECT_EQ(shown->auditEntries()[0].mode, MCPAuditEntry::modeResetAll);
        EXPECT_EQ(shownLines(*shown)[0], SettingsLines::auditLine(shown->auditEntries()[0], shown->calendar()));
        EXPECT_EQ(shown->auditEntries()[1], stored[1]);
    }
    quit();
}

// The application quits with settings and sign-in windows open: each window is freed while everything it refers
// to (the settings, the session, the engine's coordinator, the MCP inbox) still exists.
TEST_F(EarlyActionsTest, WindowsStillOpenAtQuitAreFreedBeforeWhatTheyReferTo) {
    launch();
    engine_.open();
    SettingsView* view = openSettings(SettingsTab::account);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return view->context().mcpInbox != nullptr; })) << "the engine's parts";
    view->context().onSignIn();
    QWidget* signIn = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->findChild<SignInView*>()) signIn = widget;
    ASSERT_NE(signIn, nullptr);

    struct Referred {
        const char* name;
        QPointer<QObject> object;
    };
    const Referred referred[] = {
        {"the settings", &delegate_->appSettings()},
        {"the session", &delegate_->session()},
        {"the coordinator", view->context().coordinator},
        {"the MCP inbox", view->context().mcpInbox},
    };
    std::vector<std::string> freed;
    std::vector<std::string> goneFirst;
    const std::pair<QWidget*, std::string> windows[] = {{view->window(), "settings window"},
                                                         {signIn, "sign-in window"}};
    for (const auto& window : windows) {
        QObject::connect(window.first, &QObject::destroyed, [&, name = window.second] {
            freed.push_back(name);
            for (const Referred& part : referred)
                if (!part.object) goneFirst.push_back(std::string(part.name) + " before the " + name);
        });
    }
    quit();
    EXPECT_EQ(freed.size(), 2u);
    EXPECT_EQ(goneFirst, std::vector<std::string>{});
}

}  // namespace
}  // namespace ostrel
