/*
 * Tests the onboarding window controller through its public calls: a formatter for the log line
 * written when the window shows, and the window's life across finishing, closing and deferring.
 * Each window test builds a ControllerRig and calls show with a step, the engine, the settings,
 * the shell callbacks and options that carry the manual timers. It then drives the window by
 * clicking buttons found by object name. The tests check that the shell callback runs before the
 * controller drops its window, that closing only hides the window, and that showing leaves an open
 * popup open.
 */
#include "Onboarding/OnboardingWindowController.hpp"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>

#include "DesignSystem/ManualTimers.hpp"
#include "Onboarding/OnboardingModel.hpp"
#include "ScriptedGateway.hpp"
#include "Settings/AppSettings.hpp"
#include "Settings/SettingsStore.hpp"
#include "TempDir.hpp"

namespace ostrel {
namespace {

// The frame prints with one decimal place, so a 620 × 540 size gives "(620.0, 540.0)".
TEST(OnboardingWindowControllerTest, ShownLineGivesTheEntryAndTheFrame) {
    EXPECT_EQ(OnboardingWindowController::shownLine(OnboardingStep::units, QSize(620, 540)),
              "shown entry=units frame=(620.0, 540.0)");
}

// What a controller needs to show its window: a scripted engine, manual timers, settings in a temporary file.
struct ControllerRig {
    // Declared first so the directory exists before the settings file is opened in it. Members are
    // destroyed in reverse order, so the controller goes before the timers, engine and settings it
    // was handed.
    test::TempDir dir;
    AppSettings settings{openSettingsFile(QString::fromStdString((dir.path() / "settings.ini").string()))};
    FakeClock clock;
    test::ManualTimerFactory timers{clock};
    test::ScriptedGateway engine;
    OnboardingWindowController controller;
};

TEST(OnboardingWindowControllerTest, FinishingRunsTheShellFirstThenForgetsTheWindow) {
    ControllerRig rig;
    auto& controller = rig.controller;
    std::vector<std::string> order;
    // The callback records whether the controller still holds its window at the moment it runs,
    // which exposes the order of the shell call and the forgetting.
    controller.show(
        OnboardingStep::done, rig.engine, rig.settings,
        {.onFinished = [&] { order.push_back(controller.window() ? "finished, window open" : "finished, no window"); }},
        {.timers = &rig.timers, .endToEnd = false});
    // A QPointer turns null when its widget is destroyed, so it can watch the window after the
    // controller has let go of it.
    QPointer<QWidget> window = controller.window();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->size(), QSize(620, 540));
    EXPECT_EQ(window->windowTitle(), "Ostrel Posture");
    window->findChild<QAbstractButton*>(QStringLiteral("done-start"))->click();
    // Exactly one entry, written while the window was still held: the shell ran first, and only
    // afterwards did the controller drop the window.
    EXPECT_EQ(order, std::vector<std::string>{"finished, window open"});
    EXPECT_EQ(controller.window(), nullptr);
    // The window is not destroyed at once. Flushing the posted DeferredDelete events destroys it,
    // and the guarded pointer going null proves that.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window);
}

TEST(OnboardingWindowControllerTest, TheCloseButtonOnlyHidesTheWindowAndFinishLaterForgetsIt) {
    ControllerRig rig;
    auto& controller = rig.controller;
    int shellCalls = 0;
    // Both callbacks bump one counter, so a call from either one shows up as non-zero.
    controller.show(OnboardingStep::frameCheck, rig.engine, rig.settings,
                    {.onFinished = [&] { ++shellCalls; }, .onPermissionResolved = [&] { ++shellCalls; }},
                    {.timers = &rig.timers});
    QWidget* window = controller.window();
    // Processing events after close() lets any handling of the close event run before the test
    // checks which window the controller holds.
    window->close();
    QApplication::processEvents();
    // The controller still holds the very same window and the model keeps its step, so closing
    // only hid the window.
    ASSERT_EQ(controller.window(), window);
    EXPECT_EQ(controller.model()->step(), OnboardingStep::frameCheck);
    controller.model()->setFixtureCameraMissing(true);
    QApplication::processEvents();
    window->findChild<QAbstractButton*>(QStringLiteral("frame-finish-later"))->click();
    EXPECT_EQ(controller.window(), nullptr);
    // Finishing later drops the window without calling either shell callback.
    EXPECT_EQ(shellCalls, 0);
}

// The onboarding opens by itself at launch; a popup the user opened a moment before (the status popover) must survive
// it, where Qt would close every popup for a newly shown window, and must still close when asked afterwards.
TEST(OnboardingWindowControllerTest, ShowingLeavesAnOpenPopupOpen) {
    ControllerRig rig;
    // With WA_DeleteOnClose, closing the popup deletes it through a deferred delete, which the
    // QPointer below reports.
    auto* popup = new QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    const QPointer<QWidget> watched(popup);
    popup->show();
    ASSERT_EQ(QApplication::activePopupWidget(), popup);

    // No callbacks are given, because this test only looks at which windows stay visible.
    rig.controller.show(OnboardingStep::privacy, rig.engine, rig.settings, {}, {.timers = &rig.timers});
    QApplication::processEvents();
    ASSERT_TRUE(rig.controller.window());
    EXPECT_TRUE(rig.controller.window()->isVisible());
    ASSERT_TRUE(watched);
    EXPECT_TRUE(watched->isVisible());
    // After the onboarding window has shown, the popup is still the application's active popup.
    EXPECT_EQ(QApplication::activePopupWidget(), popup);

    EXPECT_TRUE(popup->close());
    // Flushing deferred deletes destroys the closed popup, and the onboarding window stays
    // visible.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(watched);
    EXPECT_TRUE(rig.controller.window()->isVisible());
}

}  // namespace
}  // namespace ostrel
