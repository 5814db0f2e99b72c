/*
 * Tests a single-slot mailbox between a producer and a reader. Publishing overwrites any unread
 * value, and take returns the newest value once and then nothing. A publish counter and an
 * optional observer callback track every publish. The EngineUpdateSlot form also carries two
 * one-time signals, the nudge and the unloaded weight, from an overwritten unread update into the
 * newer one, unless the newer update sets that signal itself. It drops those signals once the
 * reader has taken them. A two-thread test checks that a fast producer and a slow reader lose no
 * nudge.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "Engine/EngineUpdate.hpp"
#include "Foundation/LatestValue.hpp"

namespace ostrel {
namespace {

// Builds an L2 load-lead nudge; the threaded test uses its kg as the nudge's identifying number.
NudgeDecision l2LoadLead(double kg) {
    return NudgeDecision{NudgeDecision::L2{NudgeKind{NudgeKind::LoadLead{kg, ReferenceObject::waterCoolerJug}}}};
}

// An update in the Monitoring state with neither a nudge nor an unload, used as the filler that
// should not erase carried signals.
EngineUpdate plainUpdate() {
    EngineUpdate u;
    u.runState = RunState{RunState::Monitoring{}};
    return u;
}

EngineUpdate updateWith(std::optional<NudgeDecision> nudge, std::optional<double> unloadedKg) {
    EngineUpdate u = plainUpdate();
    u.nudge = std::move(nudge);
    u.unloadedKg = unloadedKg;
    return u;
}

TEST(LatestValueTest, ReaderSeesOnlyTheNewestValueOnce) {
    LatestValue<int> slot;
    EXPECT_FALSE(slot.take());
    slot.publish(1);
    slot.publish(2);
    slot.publish(3);
    EXPECT_EQ(slot.take(), 3);
    // The second take is empty because take clears the unread value, yet publishedCount still
    // counts all three publishes, including the two that were overwritten.
    EXPECT_FALSE(slot.take());
    EXPECT_EQ(slot.publishedCount(), 3u);
}

TEST(LatestValueTest, OneTimeSignalsOfAnUnreadUpdateAreCarried) {
    struct Case {
        const char* name;
        EngineUpdate unread;
        EngineUpdate newer;
        std::optional<NudgeDecision> expectedNudge;
        std::optional<double> expectedUnloadedKg;
    };
    // Each case publishes `unread` and then `newer` without a take in between. The fields are
    // decided separately: in the last case the nudge of 21 comes from the unread update and the
    // 3.0 kg from the newer one.
    const Case cases[] = {
        {"unread nudge survives a plain update", updateWith(l2LoadLead(21), std::nullopt), plainUpdate(),
         l2LoadLead(21), std::nullopt},
        {"unread unload survives a plain update", updateWith(std::nullopt, 4.5), plainUpdate(), std::nullopt, 4.5},
        {"the newer update's own signals win", updateWith(l2LoadLead(21), 4.5), updateWith(l2LoadLead(24), 2.0),
         l2LoadLead(24), 2.0},
        {"each signal is carried on its own", updateWith(l2LoadLead(21), std::nullopt), updateWith(std::nullopt, 3.0),
         l2LoadLead(21), 3.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EngineUpdateSlot slot;
        slot.publish(c.unread);
        slot.publish(c.newer);
        auto got = slot.take();
        ASSERT_TRUE(got);
        EXPECT_EQ(got->nudge, c.expectedNudge);
        EXPECT_EQ(got->unloadedKg, c.expectedUnloadedKg);
    }
}

// Once take has returned the nudge, the next plain update comes out without it, so carrying
// applies only to updates nobody has read.
TEST(LatestValueTest, SignalsAreNotCarriedPastTheReader) {
    EngineUpdateSlot slot;
    slot.publish(updateWith(l2LoadLead(21), 4.5));
    ASSERT_TRUE(slot.take()->nudge);
    slot.publish(plainUpdate());
    auto next = slot.take();
    ASSERT_TRUE(next);
    EXPECT_FALSE(next->nudge);
    EXPECT_FALSE(next->unloadedKg);
}

TEST(LatestValueTest, PublishObserverRunsForEveryPublish) {
    LatestValue<int> slot;
    int calls = 0;
    slot.setOnPublish([&] { ++calls; });
    slot.publish(1);
    slot.publish(2);
    EXPECT_EQ(calls, 2);
    // An empty function removes the observer, so the third publish does not call it and the count
    // stays at 2.
    slot.setOnPublish({});
    slot.publish(3);
    EXPECT_EQ(calls, 2);
}

// The producer publishes plain updates as fast as it can; every so often one carries a nudge (its
// load is its number). The next nudge is only published once the reader has seen the previous one,
// as the policy's cooldown guarantees in the engine; in between, any number of updates may
// overwrite each other unread. Every nudge must reach the reader, exactly once.
TEST(LatestValueTest, ProducerFasterThanReaderNeverLosesANudge) {
    constexpr int nudges = 200;
    EngineUpdateSlot slot;
    // This is the producer's handshake: it moves on to nudge n+1 only after the reader has stored
    // n here.
    std::atomic<int> lastSeen{0};
    std::atomic<bool> done{false};
    // `seen` and `takes` are written only by the reader thread and read after join, so they need
    // no atomics.
    std::vector<int> seen;
    std::uint64_t takes = 0;

    std::thread reader([&] {
        // The loop keeps draining after `done` until nothing is unread, so the last publishes are
        // still taken; an empty waitTake just loops back to check again.
        while (!done.load() || slot.hasUnread()) {
            auto u = slot.waitTake(0.01);
            if (!u) continue;
            ++takes;
            if (u->nudge) {
                const auto& kind = std::get<NudgeDecision::L2>(u->nudge->value).kind;
                // The load lead's kg was set to the nudge number n, so casting it back recovers
                // which nudge this was.
                int number = static_cast<int>(std::get<NudgeKind::LoadLead>(kind.value).kg);
                seen.push_back(number);
                lastSeen.store(number);
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));  // a slow reader
        }
    });

    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (int n = 1; n <= nudges; ++n) {
        slot.publish(updateWith(l2LoadLead(n), std::nullopt));
        int fillers = 0;
        // Fillers keep coming until the reader has seen nudge n, and there are at least five of
        // them, so unread nudges get overwritten by plain updates. The deadline stops the spin if
        // the reader stalls, so the test fails on `seen` instead of hanging.
        while ((lastSeen.load() < n || fillers < 5) && std::chrono::steady_clock::now() < deadline) {
            slot.publish(plainUpdate());
            ++fillers;
        }
    }
    done.store(true);
    reader.join();

    std::vector<int> expected;
    for (int n = 1; n <= nudges; ++n) expected.push_back(n);
    EXPECT_EQ(seen, expected);
    // Fewer takes than publishes proves some updates were overwritten unread; without that, the
    // run would not have exercised carrying at all.
    EXPECT_LT(takes, slot.publishedCount()) << "the producer never outpaced the reader";
}

}  // namespace
}  // namespace ostrel
