/*
 * Tests CalibrationGuideWindowController, which opens a guide window, asks a posture gateway for
 * one calibration and counts down a hold while showing a camera preview. GuideRig wires the
 * controller to a scripted gateway and to timers driven by hand, so a test advances time and
 * answers calibrations itself. A success retitles the window and closes it a second later. A
 * failure shows its reason for 1.5 seconds before a new hold and request start. Cancelling, or
 * closing the window, stops the preview and ignores any late answer.
 */
#include "Calibration/CalibrationGuideWindowController.hpp"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>

#include "DesignSystem/ManualTimers.hpp"
#include "DesignSystem/StyledLabel.hpp"
#include "Grab.hpp"
#include "PreviewFrames.hpp"
#include "ScriptedGateway.hpp"

namespace ostrel {
namespace {

// The members are declared in dependency order: the clock comes before the timers and the feed
// before the shared preview. Both get initialized first, and the controller is destroyed before
// the things it uses.
struct GuideRig {
    GuideRig() : shared(&feed, [] { return true; }) {}
    void show(PostureGateway* gateway = nullptr) {
        // Each successful calibration adds one to `calibrated`. fixtureAnchor is passed as true
        // and the timers are the manual ones, so countdowns move only through timers.advance.
        controller.show(gateway ? gateway : &engine, [this] { ++calibrated; },
                        {.preview = &shared, .timers = &timers, .fixtureAnchor = true});
        // Runs the events that showing the window posted, before any test reads the window's
        // widgets.
        QApplication::processEvents();
    }
    // Widgets are found by object name, and a label that is absent reads as an empty string, so a
    // test fails on the text instead of crashing.
    QString title() const {
        auto* label = controller.window()->findChild<StyledLabel*>(QStringLiteral("stage-title"));
        return label ? label->text() : QString();
    }
    QString countdown() const {
        auto* label = controller.window()->findChild<StyledLabel*>(QStringLiteral("stage-countdown"));
        return label ? label->text() : QString();
    }
    QString failure() const {
        auto* label = controller.window()->findChild<StyledLabel*>(QStringLiteral("stage-failure"));
        return label ? label->text() : QString();
    }
    QWidget* panel() const {
        return controller.window()->findChild<QWidget*>(QStringLiteral("calibration-stage-panel"));
    }
    QWidget* previewHost() const { return controller.window()->findChild<QWidget*>(QStringLiteral("preview-host")); }
    void settle() { QApplication::processEvents(); }

    FakeClock clock;
    test::ManualTimerFactory timers{clock};
    test::ScriptedGateway engine;
    PreviewFeed feed;
    PeekPreviewController shared;
    CalibrationGuideWindowController controller;
    int calibrated = 0;
};

TEST(CalibrationGuideTest, ASecondShowOnlyRaisesTheOpenGuide) {
    GuideRig rig;
    rig.show();
    QWidget* first = rig.controller.window();
    int otherCalibrated = 0;
    // The second show must not open a window or send a request: its callback is never called.
    rig.controller.show(rig.engine, [&] { ++otherCalibrated; });
    EXPECT_EQ(rig.controller.window(), first);
    EXPECT_EQ(rig.engine.calibrations.size(), 1u);
    rig.engine.answerCalibration();
    EXPECT_EQ(rig.calibrated, 1);
    EXPECT_EQ(otherCalibrated, 0);
}

TEST(CalibrationGuideTest, SuccessRetitlesThenClosesASecondLater) {
    GuideRig rig;
    rig.show();
    EXPECT_EQ(rig.title(), "Sit tall — your way.");
    ASSERT_TRUE(rig.controller.model()->previewSession());
    auto session = rig.controller.model()->previewSession();
    // After 4 seconds of a countdown that starts at 10, the label reads "6".
    rig.timers.advance(4.0);
    rig.settle();
    EXPECT_EQ(rig.countdown(), "6");
    rig.engine.answerCalibration();
    rig.settle();
    EXPECT_EQ(rig.calibrated, 1);
    EXPECT_EQ(rig.title(), "New baseline set.");
    // Nothing closes at 0.9 seconds. The window goes at exactly one second after the success.
    rig.timers.advance(0.9);
    EXPECT_NE(rig.controller.window(), nullptr);
    rig.timers.advance(0.1);
    EXPECT_EQ(rig.controller.window(), nullptr);
    // Closing stops the preview session taken before the success.
    EXPECT_FALSE(session->running());
    EXPECT_EQ(rig.calibrated, 1);
}

// A tick changes the countdown only: the panel and the camera picture in it stay the objects they were, through
// ticks, a failure, the next hold and the success.
TEST(CalibrationGuideTest, TheHoldFollowsTheModelInPlace) {
    GuideRig rig;
    rig.show();
    const QPointer<QWidget> panel = rig.panel();
    const QPointer<QWidget> host = rig.previewHost();
    ASSERT_TRUE(panel);
    ASSERT_TRUE(host);
    // Flushes deferred deletes first, so that a panel or host which was replaced and deleted later
    // would show up as a null QPointer.
    auto unchanged = [&] {
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(panel);
        EXPECT_TRUE(host);
        EXPECT_EQ(rig.panel(), panel.data());
        EXPECT_EQ(rig.previewHost(), host.data());
        EXPECT_TRUE(host && host->isVisible());
    };
    for (int second = 1; second <= 3; ++second) {
        rig.timers.advance(1.0);
        rig.settle();
        EXPECT_EQ(rig.countdown(), QString::number(10 - second));
        unchanged();
    }
    rig.engine.answerCalibration(CalibrationFailure::unstable);
    rig.settle();
    EXPECT_EQ(rig.failure(), "unstable");
    unchanged();
    // The failure is shown for 1.5 seconds, after which the countdown restarts at 10 and the
    // reason is cleared.
    rig.timers.advance(1.5);
    rig.settle();
    EXPECT_EQ(rig.countdown(), "10");
    EXPECT_EQ(rig.failure(), "");
    unchanged();
    rig.engine.answerCalibration();
    rig.settle();
    EXPECT_EQ(rig.title(), "New baseline set.");
    unchanged();
}

TEST(CalibrationGuideTest, FailureShowsItsReasonThenHoldsAgain) {
    GuideRig rig;
    rig.show();
    // Three rounds show the guide keeps retrying. A failure never reaches the success callback.
    for (int round = 0; round < 3; ++round) {
        rig.engine.answerCalibration(CalibrationFailure::outOfFrame);
        rig.settle();
        EXPECT_EQ(rig.failure(), "outOfFrame");
        EXPECT_EQ(rig.title(), "Sit tall — your way.");
        // At 1.4 seconds the answered request is gone and no new one exists; the next request
        // appears only at 1.5.
        rig.timers.advance(1.4);
        EXPECT_TRUE(rig.engine.calibrations.empty());
        rig.timers.advance(0.1);
        rig.settle();
        ASSERT_EQ(rig.engine.calibrations.size(), 1u);
        EXPECT_EQ(rig.failure(), "");
        EXPECT_EQ(rig.countdown(), "10");
    }
    EXPECT_EQ(rig.calibrated, 0);
}

TEST(CalibrationGuideTest, CancelClosesDropsThePreviewAndIgnoresTheLateResult) {
    // Cancel and the window's close button must behave the same.
    for (bool closeButton : {false, true}) {
        SCOPED_TRACE(closeButton ? "close button" : "Cancel");
        GuideRig rig;
        rig.show();
        auto session = rig.controller.model()->previewSession();
        ASSERT_TRUE(session && session->running());
        QPointer<QWidget> window = rig.controller.window();
        if (closeButton) {
            window->close();
        } else {
            window->findChild<QAbstractButton*>(QStringLiteral("guide-cancel"))->click();
        }
        rig.settle();
        EXPECT_EQ(rig.controller.window(), nullptr);
        EXPECT_FALSE(session->running());
        EXPECT_EQ(rig.shared.session(), nullptr);  // the shared controller never held the guide's picture
        rig.engine.answerCalibration();
        // The answer and the timer both come after the cancel. Neither may call the callback.
        rig.timers.advance(5.0);
        EXPECT_EQ(rig.calibrated, 0);
        // The window was deleted with deleteLater. Flushing those deletes proves it was destroyed
        // and not just hidden.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(window);
    }
}

TEST(CalibrationGuideTest, WithoutAnEngineItStaysAtTen) {
    GuideRig rig;
    // Without a gateway, no calibration is requested and the countdown never starts, even after 12
    // seconds.
    rig.controller.show(nullptr, [] {}, {.timers = &rig.timers});
    rig.timers.advance(12.0);
    rig.settle();
    EXPECT_EQ(rig.countdown(), "10");
    EXPECT_FALSE(rig.controller.model()->running());
    rig.controller.window()->findChild<QAbstractButton*>(QStringLiteral("guide-cancel"))->click();
    // The cancel click closes the window at once, with no event processing in between.
    EXPECT_EQ(rig.controller.window(), nullptr);
}

TEST(CalibrationGuideScreenTest, HoldingAndFailed) {
    GuideRig rig;
    rig.show();
    // Sends a banded frame the way the capture thread would. After 3 seconds the grab then holds a
    // camera picture.
    deliverFromCaptureThread(rig.feed.tap(), bandedFrame());
    rig.timers.advance(3.0);
    rig.settle();
    QImage holding = test::grabWidget(*rig.controller.window());
    // The top-left pixel must show the window's cream background colour.
    EXPECT_TRUE(test::colourNear(test::pixelAt(holding, 5, 5), QColor("#fffcf4")));
    test::writeScreen(holding, "guide-holding");
    rig.engine.answerCalibration(CalibrationFailure::tooDark);
    rig.settle();
    test::writeScreen(*rig.controller.window(), "guide-failed");
}

}  // namespace
}  // namespace ostrel
