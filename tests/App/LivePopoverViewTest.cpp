/*
 * Tests that the live popover opened from the tray status item follows the coordinator's newest
 * engine update. Its badge and face change with each published update, and its buttons reach the
 * engine. Every opening starts fresh on the main page, and the header opens the peek page by mouse
 * or by accessibility action. The LivePopover rig wires a coordinated pipeline, a fake clock with
 * manual timers and a StatusItemController. The controller's content factory builds a new
 * LivePopoverView at each opening. A view can also be created before any coordinator exists and be
 * attached to one later.
 */
#include "Popover/LivePopoverView.hpp"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QGuiApplication>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTest>

#include "CoordinatedPipeline.hpp"
#include "DesignSystem/ManualTimers.hpp"
#include "Grab.hpp"
#include "MenuBar/StatusItemController.hpp"
#include "Popover/PopoverHeader.hpp"
#include "Popover/PopoverRootView.hpp"
#include "DesignSystem/StyledLabel.hpp"
#include "PopoverUpdates.hpp"
#include "QtWarningTrap.hpp"

namespace ostrel {
namespace {

struct LivePopover {
    LivePopover() {
        item.setCoordinator(&*engine.coordinator);
        // The factory runs at each opening, so no state of an earlier view carries over.
        // onNotifyMe only counts presses in notifies.
        item.setPopoverContent([this](QWidget* parent) -> QWidget* {
            return new LivePopoverView({.coordinator = &*engine.coordinator,
                                        .onNotifyMe = [this] { ++notifies; },
                                        .timers = &timers,
                                        .clock = &clock},
                                       parent);
        });
    }
    // Publishes on the pipeline's update channel, then settles the engine so the coordinator, and
    // any open view following it, has taken the update before the test checks.
    void publish(const EngineUpdate& update) {
        engine.harness.pipeline->updates().publish(update);
        engine.settle();
    }
    void click() {
        // Emits the tray icon's Trigger activation as a click would; this toggles the popover open
        // or closed. The events are then processed so the change has taken effect.
        emit item.trayIcon().activated(QSystemTrayIcon::Trigger);
        QCoreApplication::processEvents();
    }
    // Null when there is no popover or it holds no root view. press relies on this to report a
    // closed popover.
    PopoverRootView* root() const { return item.popover() ? item.popover()->findChild<PopoverRootView*>() : nullptr; }
    void press(const char* name) {
        ASSERT_TRUE(root()) << "the popover has closed";
        auto* button = test::findNamed<QAbstractButton>(*root(), QString::fromLatin1(name));
        ASSERT_TRUE(button);
        button->click();
        // A press may swap pages or close the popover through deferred deletion. DeferredDelete
        // events are sent explicitly so those widgets are gone before the next lookup.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    test::CoordinatedPipeline engine;
    FakeClock clock;
    test::ManualTimerFactory timers{clock};
    // Built on the manual timers and the fake clock, so the item's time-based behaviour moves only
    // when the test advances them.
    StatusItemController item{timers, clock};
    int notifies = 0;
};

TEST(LivePopoverViewTest, FollowsTheCoordinatorsNewestUpdateWhileOpen) {
    LivePopover popover;
    popover.publish(test::watchUpdate());
    popover.click();
    ASSERT_TRUE(popover.root());
    // The view shows the update that was published before the opening, because it takes the
    // coordinator's latest one.
    EXPECT_EQ(popover.root()->update(), test::watchUpdate());
    auto* badge = test::findNamed<BadgeView>(*popover.root(), QStringLiteral("badge"));
    EXPECT_EQ(badge->look().text, "LIVE");

    popover.publish(test::pausedUpdate());
    ASSERT_TRUE(popover.root()) << "a new update closed the popover";
    EXPECT_EQ(test::findNamed<BadgeView>(*popover.root(), QStringLiteral("badge"))->look().text, "PAUSED");
    // The paused face is shorter: the popup re-fits and stays on the screen.
    EXPECT_EQ(popover.item.popover()->height(), popover.root()->sizeHint().height());
    EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(popover.item.popover()->geometry()));

    // Resume goes to the engine; the face changes with the update that follows.
    popover.press("resumeButton");
    // Settling lets the resume command run and the engine publish its next update. The check reads
    // the coordinator's state, not the view's.
    popover.engine.settle();
    EXPECT_FALSE(popover.engine.coordinator->latest().runState.is<RunState::Paused>());
}

TEST(LivePopoverViewTest, EveryOpeningStartsOnTheMainPageWithTheOptInReset) {
    LivePopover popover;
    popover.publish(test::watchUpdate());
    popover.click();
    // Resetting the teaser brings up the notify button. Pressing that button calls onNotifyMe once
    // and marks the root as opted in.
    popover.press("resetTeaser");
    popover.press("notifyButton");
    EXPECT_EQ(popover.notifies, 1);
    EXPECT_TRUE(popover.root()->notifyOptedIn());

    popover.click();  // closes
    EXPECT_FALSE(popover.item.popover() && popover.item.popover()->isVisible());
    popover.clock.advance(1);
    popover.click();  // a fresh popover
    ASSERT_TRUE(popover.root());
    // The reopened popover is a new view: it is on the main route, the opt-in is cleared, and
    // after the teaser reset the notify button shows its initial label again.
    EXPECT_EQ(popover.root()->route(), PopoverRoute::main);
    EXPECT_FALSE(popover.root()->notifyOptedIn());
    popover.press("resetTeaser");
    EXPECT_EQ(test::findNamed<QAbstractButton>(*popover.root(), QStringLiteral("notifyButton"))->text(),
              QStringLiteral("Tell me when it opens"));
}

// The badge is the header's one control: a pointer click on it, or the press of the header's one accessible
// element, opens the peek in every state; neither the openings nor the presses say anything on standard error.
TEST(LivePopoverViewTest, TheHeaderOpensThePeekByPointerOrAssistiveTechnologyWithoutAWarning) {
    test::QtWarningTrap trap;
    LivePopover popover;
    const EngineUpdate updates[] = {
        test::watchUpdate(), test::pausedUpdate(),
        test::popoverUpdate(RunState{RunState::Unavailable{UnavailableReason{UnavailableReason::NoCamera{}}}})};
    for (const EngineUpdate& update : updates) {
        for (const bool assistive : {false, true}) {
            // The run state is a variant, so the trace names it by its index.
            SCOPED_TRACE(::testing::Message() << (assistive ? "accessible press, " : "click, ") << "run state "
                                              << update.runState.value.index());
            // Each round publishes a state, opens the popover, presses the header and closes it
            // again. One rig covers three run states, each opened both ways.
            popover.publish(update);
            popover.clock.advance(1);
            popover.click();
            ASSERT_TRUE(popover.root());
            ASSERT_EQ(popover.root()->route(), PopoverRoute::main);
            auto* header = test::findNamed<PopoverHeader>(*popover.root(), QStringLiteral("header"));
            ASSERT_TRUE(header);
            if (assistive) {
                // The header widget itself exposes the accessible element. Its press action is
                // expected to lead to the same peek route as a pointer click on the badge.
                QAccessibleInterface* element = QAccessible::queryAccessibleInterface(header);
                ASSERT_TRUE(element && element->actionInterface());
                element->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            } else {
                QTest::mouseClick(header->badge(), Qt::LeftButton);
            }
            // The switch to the peek page may schedule the main page for deletion, so deferred
            // deletes are delivered before the route is checked.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
            ASSERT_TRUE(popover.root());
            EXPECT_EQ(popover.root()->route(), PopoverRoute::peek);
            popover.click();  // closes
        }
    }
    // The trap has collected Qt warnings across all six rounds, and none is allowed.
    EXPECT_EQ(trap.warnings(), std::vector<std::string>());
}

TEST(LivePopoverViewTest, OpenedBeforeTheEngineItStartsThenFollowsTheCoordinator) {
    test::CoordinatedPipeline engine;
    engine.harness.pipeline->updates().publish(test::watchUpdate());
    FakeClock clock;
    test::ManualTimerFactory timers{clock};
    // Built without a coordinator or a notify callback, so the view starts in its starting state,
    // with a starting badge and no footer.
    LivePopoverView view({.timers = &timers, .clock = &clock});
    view.show();
    PopoverRootView& root = view.root();
    EXPECT_TRUE(root.starting());
    EXPECT_EQ(test::findNamed<BadgeView>(root, QStringLiteral("badge"))->look().text, "STARTING");
    auto* title = test::findNamed<StyledLabel>(root, QStringLiteral("stateTitle"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), QStringLiteral("Getting ready"));
    EXPECT_FALSE(root.page()->findChild<QWidget*>(QStringLiteral("footer")));

    // The engine is there: its newest update shows at once, and later ones follow.
    engine.settle();
    // Attaching takes the coordinator's latest update at once, so the badge reads LIVE without a
    // new publish.
    view.attach(*engine.coordinator, nullptr);
    // The starting page gives way to the main face; the old page's deferred deletion is delivered
    // before the checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(root.starting());
    EXPECT_EQ(root.update(), engine.coordinator->latest());
    EXPECT_EQ(test::findNamed<BadgeView>(root, QStringLiteral("badge"))->look().text, "LIVE");
    EXPECT_TRUE(root.page()->findChild<QWidget*>(QStringLiteral("mainFace")));

    engine.harness.pipeline->updates().publish(test::pausedUpdate());
    engine.settle();
    EXPECT_EQ(test::findNamed<BadgeView>(root, QStringLiteral("badge"))->look().text, "PAUSED");
    // Resume reaches the coordinator handed over later.
    auto* resume = test::findNamed<QAbstractButton>(root, QStringLiteral("resumeButton"));
    ASSERT_TRUE(resume);
    resume->click();
    engine.settle();
    // The resume press went through the coordinator passed to attach. Settling lets the engine
    // leave the paused state.
    EXPECT_FALSE(engine.coordinator->latest().runState.is<RunState::Paused>());
}

}  // namespace
}  // namespace ostrel
