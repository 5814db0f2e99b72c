/*
 * Checks the simulated frame ticker against a fake clock and a manual executor. It covers when
 * frames are captured and queued, that a supplied picture appears in each frame, and that a second
 * start keeps one tick chain. It also covers that stop cancels the pending tick while keeping the
 * queue, and which frame rates the constructor refuses. The fixture's ticker runs at 7 frames per
 * second, and drainOffsets empties its queue into seconds since the fixture's start.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "Engine/SimulatedFrameTicker.hpp"
#include "Foundation/Executor.hpp"

namespace ostrel {
namespace {

class SimulatedFrameTickerTest : public ::testing::Test {
protected:
    // Seconds since the start of the test of every frame waiting in the ticker's queue.
    std::vector<double> drainOffsets() {
        std::vector<double> offsets;
        while (auto f = ticker.frames().take()) offsets.push_back(secondsBetween(start, f->capturedAt));
        return offsets;
    }

    FakeClock clock;
    // Declared right after clock, so it is initialized from the clock's time before the executor
    // and ticker exist.
    Instant start = clock.now();
    ManualExecutor executor{clock};
    SimulatedFrameTicker ticker{7, executor, clock};
};

TEST_F(SimulatedFrameTickerTest, FirstFrameComesAtOnceAndTheRestEverySeventhOfASecond) {
    // The first tick is scheduled with no delay, so draining the executor is enough and no time
    // passes.
    ASSERT_TRUE(ticker.start(std::nullopt));
    executor.runUntilIdle();
    auto first = ticker.frames().take();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->capturedAt, start);
    // With no picture supplied, a frame is 384 by 288 with empty pixel data.
    EXPECT_EQ(first->rgb.width, 384);
    EXPECT_EQ(first->rgb.height, 288);
    EXPECT_TRUE(first->rgb.rgb.empty());

    executor.advance(0.5);  // ticks at 1/7, 2/7 and 3/7 s; 4/7 s is past
    std::vector<Instant> times;
    while (auto f = ticker.frames().take()) times.push_back(f->capturedAt);
    ASSERT_EQ(times.size(), 3u);
    // The interval is 1/7 s cut to whole nanoseconds: 142,857,142 ns.
    for (std::size_t i = 0; i < times.size(); ++i)
        EXPECT_EQ(times[i] - start, std::chrono::nanoseconds(142'857'142) * static_cast<int>(i + 1));
}

TEST_F(SimulatedFrameTickerTest, AGivenPictureIsInEveryFrame) {
    FrameBuffer picture{4, 2, std::vector<std::uint8_t>(24)};
    for (std::size_t i = 0; i < picture.rgb.size(); ++i) picture.rgb[i] = static_cast<std::uint8_t>(i);
    SimulatedFrameTicker pictured(7, executor, clock, picture);
    ASSERT_TRUE(pictured.start(std::nullopt));
    executor.advance(0.2);  // ticks at 0 and 1/7
    for (int frame = 0; frame < 2; ++frame) {
        auto f = pictured.frames().take();
        ASSERT_TRUE(f);
        EXPECT_EQ(f->rgb, picture);
    }
}

TEST_F(SimulatedFrameTickerTest, SecondStartKeepsOneTickerRunningWhateverTheCamera) {
    ASSERT_TRUE(ticker.start(std::nullopt));
    // Four frames in 0.5 s show the second start added no second tick chain.
    ASSERT_TRUE(ticker.start(std::string("anything")));
    executor.advance(0.5);
    EXPECT_EQ(drainOffsets().size(), 4u);  // 0, 1/7, 2/7, 3/7: one tick each
}

TEST_F(SimulatedFrameTickerTest, StopEndsTheTicksAndRestartFeedsTheSameQueue) {
    FrameQueue* queue = &ticker.frames();
    ASSERT_TRUE(ticker.start(std::nullopt));
    executor.advance(0.2);  // ticks at 0 and 1/7
    ticker.stop();
    EXPECT_FALSE(ticker.isRunning());
    // stop cancels the scheduled next tick rather than letting it fire and find the ticker
    // stopped.
    EXPECT_EQ(executor.pendingTimers(), 0u);
    executor.advance(5);
    EXPECT_EQ(queue->size(), 2u) << "frames delivered before the stop stay, no new ones come";

    // The restart fills the same queue, so it then holds 0, 1/7 and the restart's first frame.
    ASSERT_TRUE(ticker.start(std::nullopt));
    executor.runUntilIdle();
    EXPECT_EQ(&ticker.frames(), queue);
    auto offsets = drainOffsets();
    ASSERT_EQ(offsets.size(), 3u);
    // The restart's first tick comes at once, at 0.2 + 5 = 5.2 s.
    EXPECT_NEAR(offsets.back(), 5.2, 1e-6);
}

// A stop before the first scheduled tick runs, followed by a new start, must neither fire the
// cancelled tick nor add a second chain.
TEST_F(SimulatedFrameTickerTest, StopAndStartBeforeTheFirstTickRunsStillTickOnce) {
    ASSERT_TRUE(ticker.start(std::nullopt));
    ticker.stop();
    ASSERT_TRUE(ticker.start(std::nullopt));
    executor.runUntilIdle();
    EXPECT_EQ(drainOffsets().size(), 1u);
    // The single pending timer is the restarted chain's next tick.
    EXPECT_EQ(executor.pendingTimers(), 1u);
}

TEST(SimulatedFrameTickerBuildTest, RateWithoutAUsableTickIntervalIsRefused) {
    FakeClock clock;
    ManualExecutor executor{clock};
    // Not a finite positive number; an interval below one nanosecond; an interval of 317 years.
    for (double fps : {0.0, -7.0, std::nan(""), std::numeric_limits<double>::infinity(), 2e9, 1e-10}) {
        SCOPED_TRACE(fps);
        // Each rate must make the constructor throw invalid_argument instead of building a ticker.
        EXPECT_THROW(SimulatedFrameTicker(fps, executor, clock), std::invalid_argument);
    }
}

}  // namespace
}  // namespace ostrel
