/*
 * Checks ModelOutput::fromSlots, which turns a flat vector of 20 floats and a timestamp into named
 * fields. Thirteen angles and scores are widened to double, two three-score blocks are each
 * reduced to a ReferenceStatus by the highest score, and the last slot becomes a frame count. It
 * returns nothing for any other slot count, or when the frame count is not a finite number within
 * int range. slots() gives a valid vector that each test changes in one place.
 */
#include "Domain/ModelOutput.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "NonFinite.hpp"
#include "PostureTestTime.hpp"

namespace ostrel {
namespace {

using test::atS;
using test::infFloat;
using test::nanFloat;

// Twenty slots whose number fields hold their own slot number plus a half, with a full window.
std::vector<float> slots() {
    // Slot i holds i + 0.5, so a field read from the wrong slot shows the wrong value; halves are
    // exact in float.
    std::vector<float> s(20);
    for (int i = 0; i < 13; ++i) s[i] = static_cast<float>(i) + 0.5f;
    s[13] = 1, s[14] = 0, s[15] = 0;  // rotation: unavailable
    s[16] = 0, s[17] = 0, s[18] = 1;  // roll: ok
    s[19] = 16;
    return s;
}

// The array lists the fields in slot order, so entry i must hold i + 0.5.
TEST(ModelOutputTest, SlotsDecodeIntoTheFieldsInOrder) {
    auto out = ModelOutput::fromSlots(slots(), atS(7));
    ASSERT_TRUE(out);
    const double fields[] = {out->headPitchDeg,      out->headYawDeg,        out->headRollDeg,    out->torsoPitchDeg,
                             out->torsoYawProxyDeg,  out->torsoRollProxyDeg, out->neckForwardDeg, out->shoulderElev,
                             out->htPitchDeg,        out->htYawDeg,          out->htRollDeg,      out->trackingQuality,
                             out->teacherUncertainty};
    for (int i = 0; i < 13; ++i) EXPECT_EQ(fields[i], i + 0.5) << "slot " << i;
    EXPECT_EQ(out->rotationReference, ReferenceStatus::unavailable);
    EXPECT_EQ(out->rollReference, ReferenceStatus::ok);
    EXPECT_EQ(out->framesInWindow, 16);
    EXPECT_EQ(out->timestamp, atS(7));
}

// 0.1f is not exact in binary. The field must equal that float widened to double, not the double
// 0.1, so no rounding may happen on the way.
TEST(ModelOutputTest, SlotsAreWidenedWithoutChange) {
    auto s = slots();
    s[6] = 0.1f;
    auto out = ModelOutput::fromSlots(s, atS(0));
    ASSERT_TRUE(out);
    EXPECT_EQ(out->neckForwardDeg, static_cast<double>(0.1f));
}

TEST(ModelOutputTest, OnlyExactlyTwentySlotsDecode) {
    auto s = slots();
    // first(19) gives a 19-element view without copying; 21 slots and an empty span also fail.
    EXPECT_FALSE(ModelOutput::fromSlots(std::span(s).first(19), atS(0)));
    s.push_back(1);
    EXPECT_FALSE(ModelOutput::fromSlots(s, atS(0)));
    EXPECT_FALSE(ModelOutput::fromSlots({}, atS(0)));
}

// The classes are scored in the order unavailable, lowConfidence, ok, and a tie goes to the
// earlier one. NaN never wins, so three NaNs give the first class, and a single finite score beats
// two NaNs even at -1e30.
TEST(ModelOutputTest, HighestScoreWinsWithTiesToTheEarlierClass) {
    struct Case {
        float a, b, c;
        ReferenceStatus expected;
    };
    const Case cases[] = {
        {0.2f, 0.2f, 0.1f, ReferenceStatus::unavailable},  {0.1f, 0.3f, 0.3f, ReferenceStatus::lowConfidence},
        {0.1f, 0.2f, 0.3f, ReferenceStatus::ok},           {0.5f, 0.5f, 0.5f, ReferenceStatus::unavailable},
        {nanFloat, -5, -6, ReferenceStatus::lowConfidence},     {nanFloat, nanFloat, nanFloat, ReferenceStatus::unavailable},
        {0.1f, nanFloat, 0.05f, ReferenceStatus::unavailable},  {0.1f, nanFloat, 0.2f, ReferenceStatus::ok},
        {0.1f, 0.3f, nanFloat, ReferenceStatus::lowConfidence}, {nanFloat, nanFloat, -1e30f, ReferenceStatus::ok},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << ", " << c.b << ", " << c.c);
        auto s = slots();
        s[13] = c.a, s[14] = c.b, s[15] = c.c;  // rotation block
        s[16] = c.a, s[17] = c.b, s[18] = c.c;  // roll block
        auto out = ModelOutput::fromSlots(s, atS(0));
        ASSERT_TRUE(out);
        EXPECT_EQ(out->rotationReference, c.expected);
        EXPECT_EQ(out->rollReference, c.expected);
    }
}

// The count is truncated toward zero: 15.9 gives 15, 0.99 gives 0, and -0.5 gives 0 rather than
// -1.
TEST(ModelOutputTest, FrameCountDropsTheFraction) {
    const std::pair<float, int> cases[] = {{15.9f, 15}, {16, 16}, {0.99f, 0}, {-0.5f, 0}, {3.0f, 3}};
    for (const auto& [slot, frames] : cases) {
        auto s = slots();
        s[19] = slot;
        auto out = ModelOutput::fromSlots(s, atS(0));
        ASSERT_TRUE(out) << slot;
        EXPECT_EQ(out->framesInWindow, frames) << slot;
    }
}

// NaN, both infinities, and plus or minus 3e10 (beyond int range) give no output instead of being
// converted.
TEST(ModelOutputTest, FrameCountThatIsNoNumberOrOutOfRangeGivesNoOutput) {
    const float cases[] = {nanFloat, infFloat, -infFloat, 3e10f, -3e10f};
    for (float slot : cases) {
        auto s = slots();
        s[19] = slot;
        EXPECT_FALSE(ModelOutput::fromSlots(s, atS(0))) << slot;
    }
}

}  // namespace
}  // namespace ostrel
