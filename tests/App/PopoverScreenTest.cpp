// Review images of the popover's pages (written only by scripts/screens): every popover, peek, coming-soon and
// state fixture through the status item's fixture window, and a peek showing a camera frame.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cmath>
#include <string>

#include "DesignSystem/ManualTimers.hpp"
#include "DesignSystem/OstColor.hpp"
#include "Grab.hpp"
#include "MenuBar/StatusItemController.hpp"
#include "Popover/LivePopoverView.hpp"
#include "Popover/PeekPreviewController.hpp"
#include "Popover/PopoverRootView.hpp"
#include "Popover/PreviewHost.hpp"
#include "PopoverUpdates.hpp"
#include "PreviewFrames.hpp"

namespace ostrel {
namespace {

// Only the low-power state gets a next-burst time, 42 seconds after the shared clock's now, so
// that page is rendered with a future burst set.
EngineUpdate stateUpdate(RunState state) {
    EngineUpdate update = test::popoverUpdate(std::move(state));
    if (update.runState.is<RunState::LowPower>()) update.nextBurstAt = addSeconds(SystemClock::shared().now(), 42);
    return update;
}

// All fixtures go through one status item and its one fixture window, in order; a fixture without
// a route is shown as the peek.
TEST(PopoverScreenTest, EveryPopoverFixture) {
    EngineUpdate autoUpdate = test::watchUpdate();
    // Differs from the popover-watch fixture only in its baseline source.
    autoUpdate.baselineSource = BaselineSource::auto_;
    struct Fixture {
        std::string name;
        EngineUpdate update;
        std::optional<PopoverRoute> route;  // none: the peek
    };
    const Fixture fixtures[] = {
        {"popover-good", test::goodUpdate(), PopoverRoute::main},
        {"popover-watch", test::watchUpdate(), PopoverRoute::main},
        {"popover-heavy", test::heavyUpdate(), PopoverRoute::main},
        {"popover-unknown", test::unknownUpdate(), PopoverRoute::main},
        {"popover-paused", test::pausedUpdate(), PopoverRoute::main},
        {"popover-auto", autoUpdate, PopoverRoute::main},
        {"peek", test::watchUpdate(), std::nullopt},
        {"peek-paused", test::pausedUpdate(), std::nullopt},
        {"fake-door", test::watchUpdate(), PopoverRoute::fakeDoor},
        {"state-away", stateUpdate(RunState{RunState::Away{test::popoverT0()}}), PopoverRoute::main},
        {"state-unavailable",
         stateUpdate(RunState{RunState::Unavailable{UnavailableReason{UnavailableReason::CameraInUse{}}}}),
         PopoverRoute::main},
        {"state-clamshell", stateUpdate(RunState{RunState::Clamshell{}}), PopoverRoute::main},
        {"state-lowpower", stateUpdate(RunState{RunState::LowPower{}}), PopoverRoute::main},
        {"state-uncalibrated", stateUpdate(RunState{RunState::Uncalibrated{}}), PopoverRoute::main},
        {"state-collecting", test::collectingUpdate(), PopoverRoute::main},
    };
    StatusItemController item;
    // Hands the item PopoverRootView's fixture and fixturePeek builders before the loop, so each
    // show call below puts a PopoverRootView inside the fixture window.
    item.setFixtureContent(&PopoverRootView::fixture, &PopoverRootView::fixturePeek);
    for (const Fixture& fixture : fixtures) {
        // Tags any failure with the fixture's name, since all fixtures share one test body.
        SCOPED_TRACE(fixture.name);
        if (fixture.route) {
            item.showFixturePopover(fixture.update, *fixture.route);
        } else {
            item.showFixturePeek(fixture.update);
        }
        QWidget* window = item.fixtureWindow();
        ASSERT_TRUE(window);
        // findChild searches all descendants, so the root view may sit at any depth below the
        // window.
        auto* root = window->findChild<PopoverRootView*>();
        ASSERT_TRUE(root);
        // The empty route of the peek fixtures maps to PopoverRoute::peek, so "peek-paused" must
        // report peek.
        EXPECT_EQ(root->route(), fixture.route.value_or(PopoverRoute::peek));
        const QImage shot = test::grabWidget(*window);
        // White page to the window's edges, content inside the 16 px padding.
        EXPECT_TRUE(test::colourNear(test::pixelAt(shot, 2, 2), OstColor::surfaceCard));
        // A second sample far from the first must also be the card colour.
        EXPECT_TRUE(test::colourNear(test::pixelAt(shot, 337, 597), OstColor::surfaceCard));
        // A failed ASSERT above ends the whole test, so neither that fixture nor any later one is
        // written.
        test::writeScreen(shot, fixture.name);
    }
}

TEST(PopoverScreenTest, PeekWithACameraFrameAndThePopupWithItsHint) {
    FakeClock clock;
    test::ManualTimerFactory timers(clock);
    PreviewFeed feed(timers);
    PeekPreviewController controller(&feed, [] { return true; });
    PopoverRootView root({.update = test::watchUpdate(),
                          .peekPreview = &controller,
                          .initialRoute = PopoverRoute::peek,
                          .timers = &timers,
                          .clock = &clock});
    // Sized to its hint before showing, so the grab below has a laid-out page.
    root.resize(root.sizeHint());
    root.show();
    // A synthetic scene: a warm gradient with a dark band like a head and shoulders.
    ModelInputFrame frame = bandedFrame();
    // Pixels inside the ellipse centred at (192, 110) with radii 60 and 70, or rows below 190
    // within 130 of x = 192, are the dark figure (70, 60, 55); e.g. (0, 0) gives background (150,
    // 130, 100).
    for (int y = 0; y < frame.rgb.height; ++y) {
        for (int x = 0; x < frame.rgb.width; ++x) {
            // Row-major, three bytes per pixel; the size_t cast keeps y * width from overflowing
            // int.
            std::uint8_t* p = &frame.rgb.rgb[(static_cast<std::size_t>(y) * frame.rgb.width + x) * 3];
            const double dx = (x - 192) / 60.0;
            const double dy = (y - 110) / 70.0;
            const bool person = dx * dx + dy * dy < 1.0 || (y > 190 && std::abs(x - 192) < 130);
            p[0] = person ? 70 : static_cast<std::uint8_t>(150 + y / 4);
            p[1] = person ? 60 : static_cast<std::uint8_t>(130 + y / 5);
            p[2] = person ? 55 : static_cast<std::uint8_t>(100 + x / 8);
        }
    }
    // After delivery the preview host must already show a picture, so the peek image has the frame
    // in it.
    deliverFromCaptureThread(feed.tap(), frame);
    auto* host = test::findNamed<PreviewHost>(root, QStringLiteral("preview"));
    ASSERT_TRUE(host->showsPicture());
    test::writeScreen(root, "peek-camera-frame");

    // The popup reuses the same peek controller as the root view above.
    LivePopoverView live({.peekPreview = &controller});
    live.resize(live.sizeHint());
    live.root().setHint(ContextMismatch::cameraChanged);
    live.root().apply(test::watchUpdate());
    // Resized again after the hint and update are applied, so the grab matches the size hint at
    // that point.
    live.resize(live.sizeHint());
    live.show();
    const QImage popup = test::grabWidget(live);
    // The popup's left edge at mid-height must be close to borderSubtle.
    EXPECT_TRUE(test::colourNear(test::pixelAt(popup, 0, popup.height() / 2), OstColor::borderSubtle, 4));
    test::writeScreen(popup, "popover-popup-hint");

    // Opened before the engine is there: the starting face.
    LivePopoverView starting({.timers = &timers, .clock = &clock});
    starting.resize(starting.sizeHint());
    starting.show();
    ASSERT_TRUE(starting.root().starting());
    test::writeScreen(starting, "popover-starting");
}

}  // namespace
}  // namespace ostrel
