/*
 * Tests PeekPreviewController, which hands out preview layers fed by a PreviewFeed, and
 * PreviewHost, which draws a layer's frames. Each makeLayer call that passes the camera check
 * subscribes a new running layer to the feed and stores it as the session. A newer layer replaces
 * the stored one without stopping it, and stopSession stops only the stored layer. The feed's
 * subscriber count shows which layers still run, and frames are pushed through the feed's tap as a
 * capture thread would push them.
 */
#include "Popover/PeekPreviewController.hpp"

#include <gtest/gtest.h>

#include "DesignSystem/ManualTimers.hpp"
#include "Grab.hpp"
#include "Popover/PreviewHost.hpp"
#include "PreviewFrames.hpp"

namespace ostrel {
namespace {

// Members are built in declaration order, so the timers get an existing clock, the feed gets those
// timers and the controller gets the feed. The lambda reads usable at each call, so a test can
// flip it after construction.
struct Peek {
    FakeClock clock;
    test::ManualTimerFactory timers{clock};
    PreviewFeed feed{timers};
    bool usable = true;
    PeekPreviewController controller{&feed, [this] { return usable; }};
};

TEST(PeekPreviewControllerTest, AnUnusableCameraGivesNoPictureAndKeepsTheStoredOne) {
    Peek peek;
    const auto first = peek.controller.makeLayer();
    ASSERT_TRUE(first);
    peek.usable = false;
    EXPECT_FALSE(peek.controller.makeLayer());
    // A refused request leaves the stored session as it was rather than clearing it.
    EXPECT_EQ(peek.controller.session(), first);
    EXPECT_TRUE(first->running());

    PeekPreviewController withoutFeed;
    EXPECT_FALSE(withoutFeed.makeLayer());
    EXPECT_FALSE(withoutFeed.session());
}

TEST(PeekPreviewControllerTest, ANewRequestReplacesTheStoredPictureAndTheOwnersStopEndsIt) {
    Peek peek;
    const auto first = peek.controller.makeLayer();
    const auto second = peek.controller.makeLayer();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(peek.controller.session(), second);
    EXPECT_TRUE(first->running());  // replaced, not stopped: its own owner stops it
    EXPECT_EQ(peek.feed.subscriberCount(), 2);

    peek.controller.stopSession();
    EXPECT_FALSE(second->running());
    EXPECT_FALSE(peek.controller.session());
    EXPECT_EQ(peek.feed.subscriberCount(), 1);
    peek.controller.stopSession();  // idle: nothing to do
    first->stop();
    EXPECT_EQ(peek.feed.subscriberCount(), 0);
}

TEST(PeekPreviewControllerTest, AHostShowsTheSessionsFramesOnlyWhileItRuns) {
    Peek peek;
    PreviewHost host(peek.controller.makeLayer());
    host.resize(200, 150);
    host.show();
    deliverFromCaptureThread(peek.feed.tap(), bandedFrame());
    ASSERT_TRUE(host.showsPicture());
    EXPECT_TRUE(test::colourNear(test::pixelAt(test::grabWidget(host), 100, 75), QColor(0, 220, 0), 12));

    peek.controller.stopSession();
    EXPECT_FALSE(host.showsPicture());
    EXPECT_EQ(peek.feed.subscriberCount(), 0);  // the host itself never subscribes
    deliverFromCaptureThread(peek.feed.tap(), bandedFrame());
    EXPECT_FALSE(host.showsPicture());
    // Two frames were delivered but only the first, sent while the session ran, was copied. With
    // no subscriber left, the second is not copied.
    EXPECT_EQ(peek.feed.copiedFrames(), 1u);

    PreviewHost empty(nullptr);
    empty.resize(100, 75);
    empty.show();
    EXPECT_FALSE(empty.showsPicture());
}

}  // namespace
}  // namespace ostrel
