/*
 * Checks how posture frames are folded into five-minute buckets keyed by the local minute of the
 * day. advanceBucket takes the open bucket or none, a frame that may be absent, its instant and a
 * calendar. It returns the new open bucket plus any bucket it closed, and it closes a bucket only
 * when a frame lands in a different slot. OpenBucket::closed turns the per-zone counts into a
 * Bucket5m with the average and maximum load of known frames and a dominant state.
 */
#include "Domain/Bucket.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "PostureFixtures.hpp"

namespace ostrel {
namespace {

using test::at;
using test::knownFrame;
using test::unknownFrame;
using test::utc;

// Zero offset, so the local minute is the UTC minute of each instant.
const FixedOffsetCalendar utcCalendar(0);

// Folds frames in order, collecting what is closed on the way.
struct Fold {
    // Only the latest open bucket is kept, while each closed bucket is appended in the order
    // advanceBucket emits it.
    std::optional<OpenBucket> open;
    std::vector<Bucket5m> closed;

    void add(const std::optional<PostureFrame>& frame, Instant time, const Calendar& calendar = utcCalendar) {
        BucketAdvance next = advanceBucket(open, frame, time, calendar);
        open = next.open;
        if (next.closed) closed.push_back(*next.closed);
    }
};

// 09:07:59 is minute 547, which rounds down to the slot at 545 (09:05).
TEST(BucketTest, FirstFrameOpensTheSlotOfItsLocalMinute) {
    Fold fold;
    fold.add(knownFrame(10, Zone::good, at(9, 7, 59)), at(9, 7, 59));
    ASSERT_TRUE(fold.open);
    EXPECT_EQ(fold.open->startMinuteOfDay, 545);
    EXPECT_EQ(fold.open->samples, 1);
    EXPECT_TRUE(fold.closed.empty());
}

TEST(BucketTest, FrameAtTheFiveMinuteEdgeClosesTheBucket) {
    Fold fold;
    fold.add(knownFrame(10, Zone::good, at(9, 5)), at(9, 5));
    fold.add(knownFrame(14, Zone::watch, at(9, 9, 59)), at(9, 9, 59));
    EXPECT_TRUE(fold.closed.empty());
    EXPECT_EQ(fold.open->samples, 2);

    // 09:10 is minute 550, a new slot, so the 545 bucket closes with its two frames and the heavy
    // frame opens the next one.
    fold.add(knownFrame(21, Zone::heavy, at(9, 10)), at(9, 10));
    ASSERT_EQ(fold.closed.size(), 1u);
    EXPECT_EQ(fold.closed[0].startMinuteOfDay, 545);
    EXPECT_EQ(fold.closed[0].samples, 2);
    EXPECT_EQ(fold.open->startMinuteOfDay, 550);
    EXPECT_EQ(fold.open->samples, 1);
    EXPECT_EQ(fold.open->heavy, 1);
}

TEST(BucketTest, SlotsWithoutFramesDoNotAppear) {
    Fold fold;
    fold.add(knownFrame(10, Zone::good, at(9, 6)), at(9, 6));
    // 09:31 is minute 571, slot 570; the empty slots in between are skipped, so only one bucket
    // closes.
    fold.add(knownFrame(10, Zone::good, at(9, 31)), at(9, 31));
    ASSERT_EQ(fold.closed.size(), 1u);
    EXPECT_EQ(fold.closed[0].startMinuteOfDay, 545);
    EXPECT_EQ(fold.open->startMinuteOfDay, 570);
}

TEST(BucketTest, ClockSetBackClosesTheOpenBucketAndCanRepeatAStart) {
    Fold fold;
    fold.add(knownFrame(10, Zone::good, at(9, 6)), at(9, 6));
    fold.add(knownFrame(10, Zone::good, at(9, 11)), at(9, 11));
    // Slot 545 differs from the open 550, so that bucket closes even though time went backwards,
    // and a second bucket starting at 545 opens.
    fold.add(knownFrame(10, Zone::good, at(9, 7)), at(9, 7));  // the clock went back four minutes
    ASSERT_EQ(fold.closed.size(), 2u);
    EXPECT_EQ(fold.closed[0].startMinuteOfDay, 545);
    EXPECT_EQ(fold.closed[1].startMinuteOfDay, 550);
    EXPECT_EQ(fold.open->startMinuteOfDay, 545);
    EXPECT_EQ(fold.open->samples, 1);
}

TEST(BucketTest, SlotFollowsTheLocalTimeOfTheCalendar) {
    FixedOffsetCalendar india(5 * 3600 + 30 * 60);
    Fold fold;
    // An absent frame still opens and places a bucket; 03:37 UTC plus 5 h 30 min is 09:07, minute
    // 547, slot 545.
    fold.add(std::nullopt, utc(2025, 3, 7, 3, 37), india);  // 09:07 local
    EXPECT_EQ(fold.open->startMinuteOfDay, 545);
    fold.add(std::nullopt, utc(2025, 3, 7, 18, 29, 59), india);  // 23:59:59 local
    // 23:59:59 local is minute 1439, which gives slot 1435, the last one of the day.
    EXPECT_EQ(fold.open->startMinuteOfDay, 1435);
}

TEST(BucketTest, ClosedBucketAveragesKnownLoadsOnly) {
    Fold fold;
    fold.add(knownFrame(12.0, Zone::watch, at(9, 0)), at(9, 0));
    fold.add(knownFrame(18.0, Zone::watch, at(9, 1)), at(9, 1));
    fold.add(unknownFrame(at(9, 2)), at(9, 2));
    // Unknown and absent frames both count as unknown, so 3 known plus 2 unknown make 5 samples.
    fold.add(std::nullopt, at(9, 3));
    fold.add(knownFrame(15.0, Zone::watch, at(9, 4)), at(9, 4));
    const OpenBucket& open = *fold.open;
    EXPECT_EQ(open.knownSamples, open.good + open.watch + open.heavy);
    EXPECT_EQ(open.samples, open.knownSamples + open.unknown);

    // closed() is called directly on the still-open bucket; (12 + 18 + 15) / 3 = 15, and the 3
    // watch frames outnumber the 2 unknown.
    Bucket5m closed = open.closed();
    EXPECT_EQ(closed.startMinuteOfDay, 540);
    EXPECT_DOUBLE_EQ(*closed.avgKg, 15.0);
    EXPECT_DOUBLE_EQ(*closed.maxKg, 18.0);
    EXPECT_EQ(closed.samples, 5);
    EXPECT_EQ(closed.dominantState, BucketState::watch);
}

TEST(BucketTest, BucketOfUnknownFramesHasNoLoads) {
    Fold fold;
    fold.add(unknownFrame(at(9, 0)), at(9, 0));
    fold.add(std::nullopt, at(9, 1));
    fold.add(unknownFrame(at(9, 2)), at(9, 2));
    // With no known frames there is no load to average, and unknown holds every count.
    Bucket5m closed = fold.open->closed();
    EXPECT_FALSE(closed.avgKg);
    EXPECT_FALSE(closed.maxKg);
    EXPECT_EQ(closed.dominantState, BucketState::unknown);
    EXPECT_EQ(closed.samples, 3);
}

TEST(BucketTest, DominantStateIsTheLargestCountWithTiesToTheEarlier) {
    struct Case {
        int good, watch, heavy, unknown;
        BucketState expected;
    };
    // Ties go to good, then watch, then heavy, then unknown: 3 good against 3 heavy gives good,
    // and 2 heavy against 2 unknown gives heavy. An empty bucket is a tie and gives good.
    const std::vector<Case> cases{
        {3, 0, 3, 0, BucketState::good},  {0, 2, 0, 2, BucketState::watch},   {2, 0, 0, 3, BucketState::unknown},
        {0, 2, 2, 0, BucketState::watch}, {0, 1, 2, 2, BucketState::heavy},   {0, 0, 0, 0, BucketState::good},
        {1, 0, 0, 0, BucketState::good},  {0, 0, 0, 1, BucketState::unknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.good << "/" << c.watch << "/" << c.heavy << "/" << c.unknown);
        // Only the counts matter here, so the start minute is fixed at 0.
        OpenBucket bucket{.startMinuteOfDay = 0};
        bucket.good = c.good;
        bucket.watch = c.watch;
        bucket.heavy = c.heavy;
        bucket.unknown = c.unknown;
        EXPECT_EQ(bucket.closed().dominantState, c.expected);
    }
}

}  // namespace
}  // namespace ostrel
