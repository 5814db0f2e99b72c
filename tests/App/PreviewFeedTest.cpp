#include "DesignSystem/PreviewFeed.hpp"

#include <gtest/gtest.h>

#include "DesignSystem/DashedFigureGuide.hpp"
#include "DesignSystem/ManualTimers.hpp"
#include "DesignSystem/OstColor.hpp"
#include "DesignSystem/PreviewWidget.hpp"
#include "Grab.hpp"
#include "PreviewFrames.hpp"

namespace ostrel {
namespace {

struct Preview {
    FakeClock clock;
    test::ManualTimerFactory timers{clock};
    PreviewFeed feed{timers};
    // A 200 x 100 box (wider than the 4:3 frame): the frame is cropped at top and bottom and fills the width.
    PreviewWidget widget{&feed, 14};
    Preview() { widget.resize(200, 100); }
};

TEST(PreviewFeedTest, AFrameThroughTheTapReachesAShownPreviewAspectFilled) {
    Preview preview;
    preview.widget.show();
    EXPECT_EQ(preview.feed.subscriberCount(), 1);
    deliverFromCaptureThread(preview.feed.tap(), bandedFrame());
    ASSERT_TRUE(preview.widget.showsPicture());

    const QImage image = test::grabWidget(preview.widget);
    // The full width of the frame spans the box: thirds of 200 px.
    EXPECT_TRUE(test::colourNear(test::pixelAt(image, 30, 50), QColor(220, 0, 0), 12));
    EXPECT_TRUE(test::colourNear(test::pixelAt(image, 100, 50), QColor(0, 220, 0), 12));
    EXPECT_TRUE(test::colourNear(test::pixelAt(image, 170, 50), QColor(0, 0, 220), 12));
    // Rounded corners clip the picture.
    EXPECT_FALSE(test::colourNear(test::pixelAt(image, 0, 0), QColor(220, 0, 0), 60));
    EXPECT_FALSE(preview.widget.findChild<DashedFigureGuide*>()->isVisible());
}

TEST(PreviewFeedTest, NothingIsCopiedWithoutASubscriber) {
    Preview preview;  // made but never shown
    deliverFromCaptureThread(preview.feed.tap(), bandedFrame());
    EXPECT_EQ(preview.feed.copiedFrames(), 0u);
    EXPECT_FALSE(preview.widget.showsPicture());

    preview.widget.show();
    deliverFromCaptureThread(preview.feed.tap(), bandedFrame());
    EXPECT_EQ(preview.feed.copiedFrames(), 1u);
    preview.widget.hide();
    EXPECT_EQ(preview.feed.subscriberCount(), 0);
    EXPECT_TRUE(preview.feed.latest().isNull());
    deliverFromCaptureThread(preview.feed.tap(), bandedFrame());
    EXPECT_EQ(preview.feed.copiedFrames(), 1u);
}

TEST(PreviewFeedTest, ThePlaceholderReturnsTwoSecondsAfterTheLastFrame) {
    Preview preview;
    preview.widget.show();
    deliverFromCaptureThread(preview.feed.tap(), bandedFrame());
    preview.timers.advance(1.5);
    deliverFromCaptureThread(preview.feed.tap(), bandedFrame());
    preview.timers.advance(1.9);
    EXPECT_TRUE(preview.widget.showsPicture());
    preview.timers.advance(0.1);
    EXPECT_FALSE(preview.widget.showsPicture());

    // The placeholder: the dark gradient under the dashed guide, never the last picture.
    const QImage image = test::grabWidget(preview.widget);
    EXPECT_TRUE(test::colourNear(test::pixelAt(image, 100, 2), OstColor::stone950, 8));
    EXPECT_TRUE(test::colourNear(test::pixelAt(image, 30, 97), QColor::fromRgbF(0.08f, 0.13f, 0.10f), 8));
    EXPECT_TRUE(preview.widget.findChild<DashedFigureGuide*>()->isVisible());
}

}  // namespace
}  // namespace ostrel
