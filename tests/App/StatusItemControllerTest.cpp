#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <fontconfig/fontconfig.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QScreen>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "../Engine/PipelineHarness.hpp"
#include "App/PostureCoordinator.hpp"
#include "DesignSystem/ManualTimers.hpp"
#include "DesignSystem/OstColor.hpp"
#include "GlyphPixels.hpp"
#include "Grab.hpp"
#include "LiveWindows.hpp"
#include "MenuBar/BurstMarkRenderer.hpp"
#include "MenuBar/StatusItemController.hpp"
#include "Settings/AppSettings.hpp"
#include "Settings/SettingsStore.hpp"

namespace ostrel::test {
namespace {

using testing::ElementsAre;

// The popover's pages are defined with its views; the item only hands the route through.
const auto someRoute = static_cast<PopoverRoute>(2);

// Whether the tray icon's top ray is painted with `colour` at `sizePx`.
bool topRayPainted(const QSystemTrayIcon& tray, const QColor& colour, int sizePx = 32) {
    return ellipseCentrePainted(tray.icon().pixmap(sizePx, sizePx).toImage(), BurstMarkRenderer::ellipses[2], colour);
}

std::vector<std::string> menuTitles(QMenu& menu) {
    std::vector<std::string> titles;
    for (const QAction* action : menu.actions()) {
        if (!action->isSeparator()) titles.push_back(action->text().toStdString());
    }
    return titles;
}

QAction* menuAction(QMenu& menu, const char* title) {
    for (QAction* action : menu.actions()) {
        if (action->text() == QString::fromUtf8(title)) return action;
    }
    ADD_FAILURE() << "no menu item " << title;
    return nullptr;
}

EngineUpdate monitoringUpdate(double fatigue, double loadKg, Zone zone) {
    EngineUpdate update{};
    update.runState = RunState{RunState::Monitoring{}};
    update.frame = PostureFrame{DerivedFrame{.loadKg = loadKg, .zone = zone}};
    update.fatigue.fatigue = fatigue;
    return update;
}

// The item wired as the composition wires it: settings, a coordinator over a real pipeline, manual timers on the
// pipeline's fake clock.
struct WiredItem {
    explicit WiredItem(bool calibrated) {
        if (calibrated) harness.storeProfile();
        harness.build();
        coordinator.emplace(*harness.pipeline, harness.today(), "device-1");
        item.setAppSettings(&settings);
        item.setCoordinator(&*coordinator);
        QObject::connect(&item, &StatusItemController::iconChanged, [this] { ++iconChanges; });
        item.observeLatest();
        harness.pipeline->start();
        settle();
    }
    // Lets the engine, the GUI thread's queued calls and the item's re-render run.
    void settle() {
        harness.executor.runUntilIdle();
        QCoreApplication::sendPostedEvents();
        timers.advance(0);
    }

    PipelineHarness harness;
    ManualTimerFactory timers{harness.clock};
    TempDir dir;
    AppSettings settings{openSettingsFile(QString::fromStdString((dir / "settings.ini").string()))};
    std::optional<PostureCoordinator> coordinator;
    StatusItemController item{timers, harness.clock};
    int iconChanges = 0;
};

TEST(StatusItemControllerTest, BeforeWiringTheItemIsNeutral) {
    FakeClock clock;
    ManualTimerFactory timers(clock);
    StatusItemController item(timers, clock);
    EXPECT_EQ(item.lastPresentation(), MenuBarPresentation::neutral());
    EXPECT_EQ(item.trayIcon().toolTip().toStdString(), "Ostrel Posture, unknown zone");
    for (int sizePx : BurstMarkRenderer::iconSizesPx) {
        EXPECT_TRUE(topRayPainted(item.trayIcon(), OstColor::stone500, sizePx)) << sizePx;
    }
    EXPECT_FALSE(item.isInstalledInMenuBar());  // the offscreen platform has no tray
}

TEST(StatusItemControllerTest, WithoutATraySaysSoOnceAndRunsOn) {
    // In a process of its own, so that the once-per-process line is this test's.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            FakeClock clock;
            ManualTimerFactory timers(clock);
            StatusItemController first(timers, clock);
            StatusItemController second(timers, clock);
            const bool installed = first.isInstalledInMenuBar() || second.isInstalledInMenuBar();
            // Qt lets go of fontconfig's fonts when the application object goes, which std::exit skips; they are
            // released here, so that the leak check at exit sees only what the test itself still holds. Nothing
            // calls fontconfig after this: the application object is never destroyed in this process.
            FcFini();
            std::exit(installed ? 1 : 0);
        },
        testing::ExitedWithCode(0), testing::Eq("OSTREL: no system tray — status item hidden\n"));
}

TEST(StatusItemControllerTest, IconIsReplacedOnlyWhenNumberStateOrStyleChange) {
    FakeClock clock;
    ManualTimerFactory timers(clock);
    StatusItemController item(timers, clock);
    int changes = 0;
    QObject::connect(&item, &StatusItemController::iconChanged, [&] { ++changes; });

    item.apply(monitoringUpdate(42, 12, Zone::watch));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(item.trayIcon().toolTip().toStdString(), "Ostrel Posture, fatigue 42, watch zone");
    const qint64 shown = item.trayIcon().icon().cacheKey();
    item.apply(monitoringUpdate(42, 12, Zone::watch));
    item.apply(monitoringUpdate(41.7, 14, Zone::watch));  // other load, same rounded index and zone
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(item.trayIcon().icon().cacheKey(), shown);
    item.apply(monitoringUpdate(41.7, 25, Zone::heavy));
    EXPECT_EQ(changes, 2);
    const Ink heavy = inkOf(item.trayIcon().icon().pixmap(32, 32).toImage(), OstColor::loadHigh);
    EXPECT_GT(heavy.solid, 20);
    EXPECT_EQ(heavy.matching, heavy.solid);
    item.apply(monitoringUpdate(43, 25, Zone::heavy));
    EXPECT_EQ(changes, 3);
}

TEST(StatusItemControllerTest, SettingsChangesReRenderWithoutANewUpdate) {
    WiredItem w(true);
    w.harness.run(5);
    w.settle();
    ASSERT_TRUE(w.coordinator->latest().runState.is<RunState::Monitoring>());
    ASSERT_TRUE(w.coordinator->latest().displayFrame() && w.coordinator->latest().displayFrame()->isKnown());
    const PostureState zone = w.coordinator->latest().displayFrame()->state();
    ASSERT_TRUE(w.item.lastPresentation());
    EXPECT_EQ(w.item.lastPresentation()->state, zone);

    const int changesBefore = w.iconChanges;
    w.settings.setMenuBarNumber(MenuNumber::liveLoad);
    w.settings.setUnit(WeightUnit::lb);
    EXPECT_EQ(w.iconChanges, changesBefore);  // the re-render runs after the changes, once for both
    w.timers.advance(0);
    EXPECT_EQ(w.iconChanges, changesBefore + 1);
    const double loadKg = w.coordinator->latest().displayFrame()->known()->loadKg;
    EXPECT_EQ(w.item.lastPresentation()->numberText, displayWeight(loadKg, WeightUnit::lb));
    EXPECT_EQ(
        w.item.trayIcon().toolTip().toStdString(),
        "Ostrel Posture, load " + displayWeight(loadKg, WeightUnit::lb) + ", " + std::string(rawValue(zone)) + " zone");

    w.settings.setMenuBarIconStyle(IconStyle::template_);
    w.timers.advance(0);
    EXPECT_EQ(w.iconChanges, changesBefore + 2);
    // The number takes the desktop's text colour.
    const Ink ink =
        inkOf(w.item.trayIcon().icon().pixmap(32, 32).toImage(), QApplication::palette().color(QPalette::WindowText));
    EXPECT_GT(ink.solid, 20);
    EXPECT_EQ(ink.matching, ink.solid);
}

TEST(StatusItemControllerTest, MenuFollowsPauseAndItsItemsReachTheEngineAndCallbacks) {
    WiredItem w(false);
    int recalibrations = 0, dashboards = 0, settingsOpened = 0;
    w.item.setCallbacks({.onRecalibrate = [&] { ++recalibrations; },
                         .onDashboard = [&] { ++dashboards; },
                         .onSettings = [&] { ++settingsOpened; }});
    QMenu& menu = w.item.menu();
    EXPECT_THAT(menuTitles(menu),
                ElementsAre("Pause 15 min", "Pause 1 hour", "Pause until tomorrow", "Recalibrate · 10 s",
                            "Start relief session  PRO · SOON", "Open dashboard", "Settings…", "Quit Ostrel Posture"));
    for (QAction* action : menu.actions()) {
        EXPECT_EQ(action->isEnabled(), action->text() != "Start relief session  PRO · SOON")
            << action->text().toStdString();
    }

    w.harness.clock.advance(37.25);
    const Instant pressedAt = w.harness.clock.now();
    menuAction(menu, "Pause 15 min")->trigger();
    w.settle();
    EXPECT_EQ(w.coordinator->latest().runState,
              (RunState{RunState::Paused{PauseEnd{PauseEnd::At{addSeconds(pressedAt, 900)}}}}));
    // Rebuilt when the pause began, before anyone opens it.
    EXPECT_THAT(menuTitles(menu), ElementsAre("Resume now", "Recalibrate · 10 s", "Start relief session  PRO · SOON",
                                              "Open dashboard", "Settings…", "Quit Ostrel Posture"));
    EXPECT_FALSE(menuAction(menu, "Start relief session  PRO · SOON")->isEnabled());

    menuAction(menu, "Resume now")->trigger();
    w.harness.executor.runUntilIdle();
    QCoreApplication::sendPostedEvents();  // the item has not re-rendered yet; opening the menu rebuilds it
    menu.popup(QPoint(10, 10));
    EXPECT_EQ(menuTitles(menu).front(), "Pause 15 min");
    menu.hide();
    EXPECT_FALSE(w.coordinator->latest().runState.is<RunState::Paused>());

    menuAction(menu, "Pause 1 hour")->trigger();
    w.settle();
    EXPECT_EQ(w.coordinator->latest().runState,
              (RunState{RunState::Paused{PauseEnd{PauseEnd::At{addSeconds(w.harness.clock.now(), 3600)}}}}));
    menuAction(menu, "Resume now")->trigger();
    w.settle();
    menuAction(menu, "Pause until tomorrow")->trigger();
    w.settle();
    EXPECT_EQ(w.coordinator->latest().runState, (RunState{RunState::Paused{PauseEnd{PauseEnd::UntilTomorrow{}}}}));

    menuAction(menu, "Recalibrate · 10 s")->trigger();
    menuAction(menu, "Open dashboard")->trigger();
    menuAction(menu, "Settings…")->trigger();
    EXPECT_EQ(recalibrations, 1);
    EXPECT_EQ(dashboards, 1);
    EXPECT_EQ(settingsOpened, 1);
}

// A StatusNotifier tray triggers the menu's items and reports a click on the icon over D-Bus, past Qt's handling of
// modal dialogs. While a modal dialog is open, the items that open a window, and the click, open nothing (the dialog
// comes forward instead, as the desktop tests show). Pausing still works; once the dialog is answered, the items
// open their windows.
TEST(StatusItemControllerTest, BesideAModalDialogTheWindowItemsBringTheDialogForward) {
    WiredItem w(false);
    std::vector<std::string> opened;
    w.item.setCallbacks({.onRecalibrate = [&] { opened.push_back("guide"); },
                         .onDashboard = [&] { opened.push_back("dashboard"); },
                         .onSettings = [&] { opened.push_back("settings"); }});
    QDialog dialog;
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    const std::function<void()> asks[] = {
        [&] { menuAction(w.item.menu(), "Recalibrate · 10 s")->trigger(); },
        [&] { menuAction(w.item.menu(), "Open dashboard")->trigger(); },
        [&] { menuAction(w.item.menu(), "Settings…")->trigger(); },
        [&] { emit w.item.trayIcon().activated(QSystemTrayIcon::Trigger); },
    };
    for (const auto& ask : asks) ask();
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(w.item.popover(), nullptr);

    menuAction(w.item.menu(), "Pause 15 min")->trigger();
    w.settle();
    EXPECT_TRUE(w.coordinator->latest().runState.is<RunState::Paused>());

    dialog.close();
    for (const auto& ask : asks) ask();
    EXPECT_THAT(opened, ElementsAre("guide", "dashboard", "settings"));
    EXPECT_NE(w.item.popover(), nullptr);
}

TEST(StatusItemControllerTest, LeftClickTogglesAFreshPopoverOnTheScreen) {
    FakeClock clock;
    ManualTimerFactory timers(clock);
    StatusItemController item(timers, clock);
    std::vector<QWidget*> parents;
    item.setPopoverContent([&](QWidget* parent) {
        parents.push_back(parent);
        auto* content = new QWidget(parent);
        content->setFixedSize(340, 300);
        return content;
    });
    const auto click = [&] { emit item.trayIcon().activated(QSystemTrayIcon::Trigger); };

    click();
    ASSERT_TRUE(item.popover() && item.popover()->isVisible());
    EXPECT_EQ(parents.size(), 1u);
    EXPECT_EQ(parents.back(), item.popover());
    EXPECT_TRUE(item.popover()->windowFlags().testFlag(Qt::Popup));
    EXPECT_TRUE(item.popover()->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(item.popover()->size(), QSize(340, 300));
    EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(item.popover()->geometry()));

    click();
    EXPECT_FALSE(item.popover() && item.popover()->isVisible());
    click();
    ASSERT_TRUE(item.popover() && item.popover()->isVisible());
    EXPECT_EQ(parents.size(), 2u);  // each opening starts from fresh content

    // A press elsewhere closes the popup; the tray's click that follows must not reopen it.
    item.popover()->hide();
    click();
    EXPECT_FALSE(item.popover() && item.popover()->isVisible());
    clock.advance(1);
    click();
    EXPECT_TRUE(item.popover() && item.popover()->isVisible());
    EXPECT_EQ(parents.size(), 3u);

    // Other activations (the context menu, double clicks) leave the popover alone.
    emit item.trayIcon().activated(QSystemTrayIcon::Context);
    EXPECT_TRUE(item.popover() && item.popover()->isVisible());
}

// A press elsewhere hides the popup without closing it; the next opening makes a new one and frees the hidden one.
TEST(StatusItemControllerTest, OpeningAgainFreesThePopoverHiddenWithoutClosing) {
    FakeClock clock;
    ManualTimerFactory timers(clock);
    StatusItemController item(timers, clock);
    const QString name = QStringLiteral("statusPopover");
    const int before = test::liveTopLevelWindows(name);
    const auto click = [&] { emit item.trayIcon().activated(QSystemTrayIcon::Trigger); };

    click();
    const QPointer<QWidget> hidden = item.popover();
    ASSERT_TRUE(hidden);
    hidden->hide();
    clock.advance(1);
    click();
    ASSERT_TRUE(item.popover() && item.popover()->isVisible());
    EXPECT_EQ(test::liveTopLevelWindows(name), before + 1);
    EXPECT_FALSE(hidden);
}

TEST(StatusItemControllerTest, FixtureWindowsShowTheUpdateAtTheFixturePlace) {
    FakeClock clock;
    ManualTimerFactory timers(clock);
    StatusItemController item(timers, clock);
    std::vector<std::pair<EngineUpdate, std::optional<PopoverRoute>>> made;
    item.setFixtureContent(
        [&](QWidget* parent, const EngineUpdate& update, PopoverRoute route) {
            made.emplace_back(update, route);
            return new QWidget(parent);
        },
        [&](QWidget* parent, const EngineUpdate& update) {
            made.emplace_back(update, std::nullopt);
            return new QWidget(parent);
        });
    const EngineUpdate watch = monitoringUpdate(42, 12, Zone::watch);

    testing::internal::CaptureStderr();
    item.showFixturePopover(watch, someRoute);
    const std::string stderrText = testing::internal::GetCapturedStderr();
    const QRect screen = QGuiApplication::screens().first()->geometry();
    const QRect expected(200, screen.top() + 140, 340, 600);
    ASSERT_NE(item.fixtureWindow(), nullptr);
    EXPECT_EQ(item.fixtureWindow()->geometry(), expected);
    // The offscreen platform adds its own notes; the fixture line is one whole line among them.
    EXPECT_THAT(stderrText, testing::HasSubstr(
                                fmt::format("OSTREL_FIXTURE: window at (200.0, {}.0, 340.0, 600.0)\n", expected.y())));
    EXPECT_EQ(stderrText.find("OSTREL_FIXTURE"), stderrText.rfind("OSTREL_FIXTURE"));
    EXPECT_TRUE(item.fixtureWindow()->isVisible());
    EXPECT_TRUE(item.fixtureWindow()->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(item.lastPresentation(), (MenuBarPresentation{"42", PostureState::watch}));
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].first, watch);
    EXPECT_EQ(made[0].second, someRoute);
    const QImage window = grabWidget(*item.fixtureWindow());
    EXPECT_TRUE(colourNear(pixelAt(window, 170, 590), Qt::white));

    const QPointer<QWidget> first = item.fixtureWindow();
    const EngineUpdate heavy = monitoringUpdate(80, 25, Zone::heavy);
    testing::internal::CaptureStderr();
    item.showFixturePeek(heavy);
    EXPECT_THAT(testing::internal::GetCapturedStderr(), testing::Not(testing::HasSubstr("OSTREL_FIXTURE")));
    EXPECT_TRUE(first.isNull());  // replaced
    EXPECT_EQ(item.fixtureWindow()->geometry(), expected);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[1].first, heavy);
    EXPECT_EQ(made[1].second, std::nullopt);
    EXPECT_EQ(item.lastPresentation(), (MenuBarPresentation{"80", PostureState::heavy}));
}

}  // namespace
}  // namespace ostrel::test
