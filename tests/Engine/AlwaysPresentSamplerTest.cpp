/*
 * Checks the sampler that always reports a face as present. It samples the first frame, then skips
 * frames until two seconds of capture time have passed since the last sample, and it also skips
 * frames captured before that sample.
 */
#include <gtest/gtest.h>

#include "Engine/AlwaysPresentSampler.hpp"
#include "FramesAfter.hpp"

namespace ostrel {
namespace {

using test::frameAfter;

TEST(AlwaysPresentSamplerTest, SamplesAtMostEveryTwoSecondsOfCaptureTime) {
    AlwaysPresentSampler sampler;
    auto first = sampler.sample(frameAfter(0));
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->present);
    EXPECT_EQ(first->kind, PresenceDetectorKind::face);
    EXPECT_DOUBLE_EQ(first->confidence, 0.95);
    EXPECT_EQ(first->sampledAt, frameAfter(0).capturedAt);

    // 1.9 s falls inside the two-second spacing and -1 s precedes the last sample, so neither is
    // sampled; exactly 2.0 s is.
    EXPECT_FALSE(sampler.sample(frameAfter(1.9)));
    EXPECT_FALSE(sampler.sample(frameAfter(-1))) << "a frame from before the last sample";
    auto third = sampler.sample(frameAfter(2.0));
    ASSERT_TRUE(third);
    EXPECT_EQ(third->sampledAt, frameAfter(2.0).capturedAt);
}

}  // namespace
}  // namespace ostrel
