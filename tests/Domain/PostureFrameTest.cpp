/*
 * Checks PostureFrame, a value that holds either a DerivedFrame (known) or an UnknownFrame. The
 * tests cover how its state comes from the zone, how timestamp and presence are read from
 * whichever payload it holds, and the known()/unknown() pointer accessors. They also cover
 * GatedAngle::gate, equality by value, and the exact raw names of UnknownReason.
 */
#include "Domain/PostureFrame.hpp"

#include <gtest/gtest.h>

#include "PostureTestTime.hpp"

namespace ostrel {
namespace {

using test::atS;

// Every field except the zone is fixed, so the state tests vary only the zone, and the payload
// tests can expect atS(3) and presence true.
DerivedFrame derived(Zone zone) {
    return DerivedFrame{
        .tiltDeg = 20, .loadKg = 14, .zone = zone, .confidence = 0.8, .presence = true, .timestamp = atS(3)};
}

TEST(PostureFrameTest, StateIsTheZoneOfAKnownFrameAndUnknownOtherwise) {
    EXPECT_EQ(PostureFrame{derived(Zone::good)}.state(), PostureState::good);
    EXPECT_EQ(PostureFrame{derived(Zone::watch)}.state(), PostureState::watch);
    EXPECT_EQ(PostureFrame{derived(Zone::heavy)}.state(), PostureState::heavy);
    // allCases walks every UnknownReason, so any reason added later is covered by the rule that an
    // unknown payload always reads as unknown.
    for (auto reason : allCases<UnknownReason>()) {
        EXPECT_EQ((PostureFrame{UnknownFrame{.reason = reason, .presence = true}}.state()), PostureState::unknown);
    }
}

TEST(PostureFrameTest, TimestampAndPresenceComeFromThePayload) {
    const PostureFrame known{derived(Zone::watch)};
    EXPECT_EQ(known.timestamp(), atS(3));
    EXPECT_TRUE(known.presence());
    // known() yields a pointer to the DerivedFrame, and unknown() is null for a known payload.
    ASSERT_NE(known.known(), nullptr);
    EXPECT_EQ(known.unknown(), nullptr);

    // Positional fields give presence false and timestamp 9 s, checking that both are read from
    // the unknown payload too.
    const PostureFrame unknown{UnknownFrame{UnknownReason::briefAbsence, 0, false, atS(9)}};
    EXPECT_EQ(unknown.timestamp(), atS(9));
    EXPECT_FALSE(unknown.presence());
    EXPECT_FALSE(unknown.isKnown());
}

TEST(PostureFrameTest, GatedAngleFollowsItsReferenceStatus) {
    // Only an ok reference passes the −9 through; the other statuses drop the angle and keep just
    // the case.
    EXPECT_EQ(GatedAngle::gate(ReferenceStatus::ok, -9), GatedAngle{GatedAngle::Valid{-9}});
    EXPECT_EQ(GatedAngle::gate(ReferenceStatus::lowConfidence, -9), GatedAngle{GatedAngle::LowConfidence{}});
    EXPECT_EQ(GatedAngle::gate(ReferenceStatus::unavailable, -9), GatedAngle{GatedAngle::Unavailable{}});
}

TEST(PostureFrameTest, FramesCompareByValue) {
    DerivedFrame a = derived(Zone::watch);
    DerivedFrame b = a;
    EXPECT_EQ(PostureFrame{a}, PostureFrame{b});
    // Changing one nested pattern field breaks equality, so the comparison reaches into patterns.
    b.patterns.lean = LeanDirection::left;
    EXPECT_NE(PostureFrame{a}, PostureFrame{b});
    // A known and an unknown frame with the same timestamp still differ, because the case itself
    // is compared.
    EXPECT_NE(PostureFrame{a}, (PostureFrame{UnknownFrame{.timestamp = atS(3)}}));
}

TEST(PostureFrameTest, UnknownReasonsTravelByTheirCaseNames) {
    EXPECT_EQ(rawValue(UnknownReason::lowConfidence), "lowConfidence");
    EXPECT_EQ(rawValue(UnknownReason::ringUnderfilled), "ringUnderfilled");
    EXPECT_EQ(rawValue(UnknownReason::briefAbsence), "briefAbsence");
    // Raw names are matched case-sensitively, so a capitalised name reads as nullopt.
    EXPECT_EQ(fromRaw<UnknownReason>("BriefAbsence"), std::nullopt);
}

}  // namespace
}  // namespace ostrel
