#include <gtest/gtest.h>

#include "Engine/AlwaysPresentSampler.hpp"

namespace ostrel {
namespace {

ModelInputFrame frameAt(double offsetS) {
    return {FrameBuffer{384, 288, {}}, instantFromUnixSeconds(1'767'225'600 + offsetS)};
}

TEST(AlwaysPresentSamplerTest, SamplesAtMostEveryTwoSecondsOfCaptureTime) {
    AlwaysPresentSampler sampler;
    auto first = sampler.sample(frameAt(0));
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->present);
    EXPECT_EQ(first->kind, PresenceDetectorKind::face);
    EXPECT_DOUBLE_EQ(first->confidence, 0.95);
    EXPECT_EQ(first->sampledAt, frameAt(0).capturedAt);

    EXPECT_FALSE(sampler.sample(frameAt(1.9)));
    EXPECT_FALSE(sampler.sample(frameAt(-1))) << "a frame from before the last sample";
    auto third = sampler.sample(frameAt(2.0));
    ASSERT_TRUE(third);
    EXPECT_EQ(third->sampledAt, frameAt(2.0).capturedAt);
}

}  // namespace
}  // namespace ostrel
