/*
 * Tests the frame queue: an unbounded queue keeps every frame in arrival order, and a camera queue
 * keeps only the newest waiting frames and counts the ones it drops. An arrival callback may take
 * the very frame it was told about.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Engine/FrameQueue.hpp"

namespace ostrel {
namespace {

ModelInputFrame frameAt(double unixS) {
    return {FrameBuffer{384, 288, {}}, instantFromUnixSeconds(unixS)};
}

// Takes frames until take() comes back empty and returns their capture times in the order taken.
std::vector<double> drain(FrameQueue& queue) {
    std::vector<double> times;
    while (auto f = queue.take()) times.push_back(unixSeconds(f->capturedAt));
    return times;
}

TEST(FrameQueueTest, UnboundedQueueKeepsEveryFrameInOrder) {
    auto queue = FrameQueue::unbounded();
    for (int i = 1; i <= 50; ++i) queue.push(frameAt(i));
    auto times = drain(queue);
    ASSERT_EQ(times.size(), 50u);
    EXPECT_EQ(times.front(), 1);
    EXPECT_EQ(times.back(), 50);
    EXPECT_EQ(queue.discardedCount(), 0u);
}

TEST(FrameQueueTest, CameraQueueKeepsTheTwoNewestWaitingFrames) {
    // The camera depth holds two frames: pushing 2 through 6 drops 2, 3 and 4 and keeps 5 and 6.
    auto queue = FrameQueue::keepingNewest(FrameQueue::cameraDepth);
    queue.push(frameAt(1));
    EXPECT_EQ(drain(queue), std::vector<double>{1});
    for (int i = 2; i <= 6; ++i) queue.push(frameAt(i));
    EXPECT_EQ(queue.size(), 2u);
    EXPECT_EQ(drain(queue), (std::vector<double>{5, 6}));
    EXPECT_EQ(queue.discardedCount(), 3u);
}

TEST(FrameQueueTest, ArrivalObserverRunsAfterTheFrameIsTakeable) {
    auto queue = FrameQueue::unbounded();
    std::vector<double> seen;
    // The callback runs inside push and takes from the same queue, which succeeds only because the
    // pushed frame is already queued when it fires.
    queue.setOnArrival([&] {
        if (auto f = queue.take()) seen.push_back(unixSeconds(f->capturedAt));
    });
    queue.push(frameAt(1));
    queue.push(frameAt(2));
    EXPECT_EQ(seen, (std::vector<double>{1, 2}));
}

}  // namespace
}  // namespace ostrel
