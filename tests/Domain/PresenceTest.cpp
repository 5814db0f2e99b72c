/*
 * Checks reducePresence, which folds one presence sample into a PresenceState and may return a
 * RunEvent. With default tuning, the person turns absent at the third consecutive miss.
 * PresenceLost, dated at the first miss, is emitted once, when a minute has passed measured to
 * `now`. PresenceRegained answers only an absence that was reported, and any hit resets the state
 * to startingAt the hit time. Feed carries the state from one call to the next.
 */
#include "Domain/Presence.hpp"

#include <gtest/gtest.h>

#include "PostureTestTime.hpp"

namespace ostrel {
namespace {

using test::atS;

// Only presence and time vary; the detector kind and the 0.9 confidence are fixed.
PresenceSample sample(bool present, double atSeconds) {
    return PresenceSample{present, PresenceDetectorKind::face, 0.9, atS(atSeconds)};
}

// Feeds samples in with `now` equal to their time; returns the events by sample time.
struct Feed {
    PresenceState state = PresenceState::startingAt(atS(0));
    // nowSeconds defaults to the sample time; passing it separately lets a test process a sample
    // later than it was taken.
    std::optional<RunEvent> take(bool present, double atSeconds, std::optional<double> nowSeconds = std::nullopt) {
        auto [next, event] =
            reducePresence(state, sample(present, atSeconds), atS(nowSeconds.value_or(atSeconds)), Tuning::defaults());
        state = next;
        return event;
    }
};

TEST(PresenceTest, AbsenceIsReportedOnceAMinuteAfterTheFirstMissAndTheReturnOnTheNextHit) {
    Feed feed;
    // Misses every 2 s from 0 to 58 make 30 misses with no event. Presence holds only through the
    // misses at 0 and 2.
    for (int t = 0; t <= 58; t += 2) {
        SCOPED_TRACE(t);
        EXPECT_EQ(feed.take(false, t), std::nullopt);
        EXPECT_EQ(feed.state.present, t < 4);  // absent from the third miss on
    }
    // The 31st miss, at 60 s, is a full minute after the first one at 0 s, so the event carries
    // atS(0).
    EXPECT_EQ(feed.take(false, 60), (RunEvent{RunEvent::PresenceLost{atS(0)}}));
    EXPECT_TRUE(feed.state.awayNotified);
    EXPECT_EQ(feed.take(false, 62), std::nullopt);
    EXPECT_EQ(feed.take(false, 300), std::nullopt);
    // Misses keep counting after the report: 31 through 60 s, plus 62 and 300, make 33.
    EXPECT_EQ(feed.state.consecutiveMisses, 33);
    // The first hit after a reported absence emits the event and resets the whole state to start
    // at 302 s.
    EXPECT_EQ(feed.take(true, 302), RunEvent{RunEvent::PresenceRegained{}});
    EXPECT_EQ(feed.state, PresenceState::startingAt(atS(302)));
    EXPECT_EQ(feed.take(true, 304), std::nullopt);
}

// Two misses are below the absence threshold, yet absentSince is already set to the first miss.
TEST(PresenceTest, TwoMissesAndAHitKeepThePersonPresentWithoutEvents) {
    Feed feed;
    EXPECT_EQ(feed.take(false, 0), std::nullopt);
    EXPECT_EQ(feed.take(false, 2), std::nullopt);
    EXPECT_TRUE(feed.state.present);
    EXPECT_EQ(feed.state.absentSince, atS(0));
    EXPECT_EQ(feed.take(true, 4), std::nullopt);
    EXPECT_EQ(feed.state, PresenceState::startingAt(atS(4)));
}

// The absence is never reported, so the hit at 30 s ends it silently while still clearing the
// misses and absentSince.
TEST(PresenceTest, AShortAbsenceEndsWithoutAnyEvent) {
    Feed feed;
    for (int t : {0, 2, 4}) feed.take(false, t);
    EXPECT_FALSE(feed.state.present);
    EXPECT_EQ(feed.take(true, 30), std::nullopt);
    EXPECT_TRUE(feed.state.present);
    EXPECT_EQ(feed.state.consecutiveMisses, 0);
    EXPECT_EQ(feed.state.absentSince, std::nullopt);
}

TEST(PresenceTest, TheMinuteIsMeasuredToTheFramesNowNotToTheSampleTime) {
    Feed feed;
    for (int t : {0, 2}) feed.take(false, t);
    // The third miss is sampled at 4 s but processed with a frame captured at 60 s.
    EXPECT_EQ(feed.take(false, 4, 60), (RunEvent{RunEvent::PresenceLost{atS(0)}}));
    // lastSampleAt keeps the sample time of 4 s even though the minute was measured to a `now` of
    // 60 s.
    EXPECT_EQ(feed.state.lastSampleAt, atS(4));
}

TEST(PresenceTest, AMissDatedBeforeTheFirstMissGivesNoEvent) {
    Feed feed;
    for (int t : {100, 102, 104}) feed.take(false, t);
    // A `now` of 10 s is before the first miss at 100 s, so no minute has elapsed and nothing is
    // reported.
    EXPECT_EQ(feed.take(false, 106, 10), std::nullopt);
    EXPECT_FALSE(feed.state.awayNotified);
}

// Absent with five misses but awayNotified still false, so the hit restores presence without an
// event.
TEST(PresenceTest, OnlyAReportedAbsenceIsAnsweredByARegainedEvent) {
    PresenceState away = PresenceState::startingAt(atS(0));
    away.present = false;
    away.consecutiveMisses = 5;
    away.absentSince = atS(0);
    auto [next, event] = reducePresence(away, sample(true, 10), atS(10), Tuning::defaults());
    EXPECT_EQ(event, std::nullopt);
    EXPECT_TRUE(next.present);
}

}  // namespace
}  // namespace ostrel
