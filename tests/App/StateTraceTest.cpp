/*
 * Checks three things. State tracing writes one line when the coordinator's run state changes and
 * none for updates that keep it. Equal states count as unchanged, while another value of the same
 * case counts as a change. The always-present sampler reports a face at 0.95 confidence, stamped
 * with each frame's capture time.
 */
#include "App/StateTrace.hpp"

#include <gtest/gtest.h>

#include "App/AlwaysPresentSampling.hpp"
#include "CoordinatedPipeline.hpp"

namespace ostrel::test {
namespace {

TEST(StateTrace, APauseAndAResumeWriteOneLineEach) {
    CoordinatedPipeline c;
    std::optional<RunState> lastLogged;
    std::vector<std::string> lines;
    QObject context;
    // Attaching writes the current state at once, so the first line is the initial state.
    // `lastLogged` is owned by the test, so it can be read back after the trace has run.
    traceStateChanges(*c.coordinator, lastLogged, context, [&](std::string_view text) { lines.emplace_back(text); });
    const std::string initial = toString(c.coordinator->latest().runState);
    ASSERT_EQ(lines, std::vector<std::string>{initial});

    c.coordinator->pause(PauseEnd{PauseEnd::UntilTomorrow{}});
    c.settle();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "paused(untilTomorrow)");

    // Updates that leave the state as it is write nothing.
    c.publishUpdate();
    c.publishUpdate();
    c.settle();
    EXPECT_EQ(lines.size(), 2u);

    c.coordinator->resume();
    c.settle();
    EXPECT_EQ(lines, (std::vector<std::string>{initial, "paused(untilTomorrow)", initial}));
    // The trace leaves `lastLogged` holding the state it last wrote, here the resumed one.
    EXPECT_EQ(lastLogged, c.coordinator->latest().runState);
}

TEST(StateTrace, EqualValuesCountAsTheSameState) {
    std::optional<RunState> lastLogged;
    const RunState away{RunState::Away{instantFromUnixSeconds(100)}};
    // The first call with an empty `lastLogged` yields text and records `away`. The second call,
    // with an equal value, finds it already recorded and yields nothing.
    EXPECT_TRUE(stateTraceText(away, lastLogged).has_value());
    EXPECT_FALSE(stateTraceText(away, lastLogged).has_value());
    // Another value of the same case is a change.
    EXPECT_TRUE(stateTraceText({RunState::Away{instantFromUnixSeconds(200)}}, lastLogged).has_value());
}

TEST(AlwaysPresentSampling, SamplesEveryFrameFromTheFirst) {
    AlwaysPresentSampling sampling;
    for (int i = 0; i < 3; ++i) {
        ModelInputFrame frame;
        // Capture times are 1000, 1000.1 and 1000.2 s. Each sample must carry back exactly its
        // frame's instant and the same fixed face reading.
        frame.capturedAt = instantFromUnixSeconds(1000 + 0.1 * i);
        EXPECT_EQ(sampling.sample(frame), (PresenceSample{true, PresenceDetectorKind::face, 0.95, frame.capturedAt}));
    }
}

}  // namespace
}  // namespace ostrel::test
