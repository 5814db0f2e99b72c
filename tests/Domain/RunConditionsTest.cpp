/*
 * Checks the run-condition value types: the RunConditions record and the variants RunState,
 * PauseEnd, CapturePolicy, CaptureOffReason, UnavailableReason and BurstPhase. The tests cover the
 * all-off initial record, equality that compares every field and each case together with its
 * payload, and the textual form produced by toString.
 */
#include "Domain/RunConditions.hpp"

#include <gtest/gtest.h>

#include "PostureTestTime.hpp"

namespace ostrel {
namespace {

using test::atS;

TEST(RunConditionsTest, InitialHasEveryFactOff) {
    // Built positionally, so the expectation is tied to the field order: every flag false, every
    // optional empty and the count zero.
    const RunConditions built{false, std::nullopt, 0,     false,        false, false,
                              false, std::nullopt, false, std::nullopt, false};
    EXPECT_EQ(RunConditions::initial(), built);
}

TEST(RunConditionsTest, ConditionsCompareEveryField) {
    RunConditions a = RunConditions::initial();
    RunConditions b = a;
    // Even a bare counter field takes part in equality.
    b.lastPauseGeneration = 1;
    EXPECT_NE(a, b);

    a.cameraOccupied = CameraOccupancy{"Meet"};
    b = a;
    b.cameraOccupied = CameraOccupancy{"Zoom"};
    EXPECT_NE(a, b);

    a.cameraOccupied.reset();
    // An absent occupancy differs from an occupancy whose app name is empty.
    b.cameraOccupied = CameraOccupancy{std::nullopt};
    EXPECT_NE(a, b);
}

TEST(RunConditionsTest, StatesAndPoliciesCompareCaseAndPayload) {
    EXPECT_EQ(RunState{RunState::Away{atS(0)}}, RunState{RunState::Away{atS(0)}});
    // The same case with payloads one second apart compares unequal.
    EXPECT_NE(RunState{RunState::Away{atS(0)}}, RunState{RunState::Away{atS(1)}});
    EXPECT_NE(RunState{RunState::Paused{PauseEnd{PauseEnd::UntilTomorrow{}}}},
              RunState{RunState::Paused{PauseEnd{PauseEnd::At{atS(0)}}}});

    auto off = [](UnavailableReason reason) {
        return CapturePolicy{CapturePolicy::Off{CaptureOffReason{CaptureOffReason::Unavailable{reason}}}};
    };
    const CapturePolicy inUse = off(UnavailableReason{UnavailableReason::CameraInUse{std::nullopt}});
    EXPECT_NE(inUse, off(UnavailableReason{UnavailableReason::NoCamera{}}));
    EXPECT_NE(inUse, CapturePolicy{CapturePolicy::Off{CaptureOffReason{CaptureOffReason::Paused{}}}});
    EXPECT_EQ(inUse, off(UnavailableReason{UnavailableReason::CameraInUse{std::nullopt}}));

    // The same instant under different cases compares unequal.
    EXPECT_NE(BurstPhase{BurstPhase::Active{atS(0)}}, BurstPhase{BurstPhase::Gap{atS(0)}});
}

TEST(RunConditionsTest, TextualFormIsTheCaseNameWithItsValues) {
    EXPECT_EQ(toString(RunState{RunState::Monitoring{}}), "monitoring");
    EXPECT_EQ(toString(RunState{RunState::ScreenLocked{}}), "screenLocked");
    // Instants print as UTC timestamps; atS(90) is 90 s after the base, which renders as 00:01:30.
    EXPECT_EQ(toString(RunState{RunState::Away{atS(90)}}), "away(2026-01-01T00:01:30Z)");
    EXPECT_EQ(toString(RunState{RunState::Paused{PauseEnd{PauseEnd::UntilTomorrow{}}}}), "paused(untilTomorrow)");
    EXPECT_EQ(toString(RunState{RunState::Paused{PauseEnd{PauseEnd::At{atS(900)}}}}),
              "paused(at(2026-01-01T00:15:00Z))");
    // A present app name is quoted, while a missing one prints as nil.
    EXPECT_EQ(toString(RunState{RunState::Unavailable{UnavailableReason{UnavailableReason::CameraInUse{"Meet"}}}}),
              "unavailable(cameraInUse(\"Meet\"))");
    EXPECT_EQ(toString(CapturePolicy{CapturePolicy::Off{CaptureOffReason{
                  CaptureOffReason::Unavailable{UnavailableReason{UnavailableReason::CameraInUse{}}}}}}),
              "off(unavailable(cameraInUse(nil)))");
    EXPECT_EQ(toString(CapturePolicy{CapturePolicy::Bursts{}}), "bursts");
}

}  // namespace
}  // namespace ostrel
