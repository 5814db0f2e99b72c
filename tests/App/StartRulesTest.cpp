/*
 * Checks the launch rules as pure functions of their inputs. Each table-driven case runs under a
 * SCOPED_TRACE with its name: the onboarding step opened for a given mode, profile and camera
 * authorization; whether the pipeline starts at launch; that PipelineStartOnce runs its callback
 * at most once and only after one is set; and the camera authorization used at launch.
 */
#include "App/StartRules.hpp"

#include <gtest/gtest.h>

namespace ostrel {
namespace {

using Auth = CameraAuthorization;

TEST(StartRulesTest, OnboardingOpensAtTheStepItsStateAllows) {
    struct Case {
        const char* name;
        bool endToEnd;
        bool profileStored;
        Auth authorization;
        OnboardingStep expected;
    };
    // A stored profile skips to nudgesOptIn whatever the camera says, but end-to-end mode goes
    // back to privacy even with a profile and an authorised camera.
    const Case cases[] = {
        {"first launch, camera never asked", false, false, Auth::notDetermined, OnboardingStep::privacy},
        {"camera denied, no profile", false, false, Auth::denied, OnboardingStep::privacy},
        {"camera restricted, no profile", false, false, Auth::restricted, OnboardingStep::privacy},
        {"camera authorised, no profile", false, false, Auth::authorized, OnboardingStep::units},
        {"profile stored", false, true, Auth::notDetermined, OnboardingStep::nudgesOptIn},
        {"profile stored and camera authorised", false, true, Auth::authorized, OnboardingStep::nudgesOptIn},
        {"end-to-end with a profile and the camera", true, true, Auth::authorized, OnboardingStep::privacy},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(onboardingEntryStep(c.endToEnd, c.profileStored, c.authorization), c.expected);
    }
}

// The launch applies the start rule, then the onboarding's permission answer may come any number of times: the
// pipeline starts once, whoever comes first.
TEST(StartRulesTest, PipelineStartsOnceUnderTheRuleOrAtThePermissionAnswer) {
    struct Case {
        const char* name;
        bool onboardingCompleted;
        Auth authorization;
        int permissionAnswers;
        bool startsAtLaunch;
        int expectedStarts;
    };
    const Case cases[] = {
        {"first launch waits for the answer", false, Auth::notDetermined, 0, false, 0},
        {"the answer twice starts once", false, Auth::notDetermined, 2, false, 1},
        {"camera denied starts at once", false, Auth::denied, 0, true, 1},
        {"camera restricted starts at once", false, Auth::restricted, 1, true, 1},
        {"camera authorised starts at once, later answers do nothing", false, Auth::authorized, 2, true, 1},
        {"finished onboarding starts at once", true, Auth::notDetermined, 0, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int starts = 0;
        PipelineStartOnce start;
        start.setStart([&] { ++starts; });
        EXPECT_EQ(startsPipelineAtLaunch(c.onboardingCompleted, c.authorization), c.startsAtLaunch);
        // The launch start happens before any permission answer, so here startOnce must report
        // true; the answers that follow may not add a second start.
        if (startsPipelineAtLaunch(c.onboardingCompleted, c.authorization)) {
            EXPECT_TRUE(start.startOnce());
        }
        // The return values are ignored, since only the count of callback runs is checked. In the
        // "answer twice" case the first answer starts the pipeline and the second does nothing,
        // giving 1.
        for (int i = 0; i < c.permissionAnswers; ++i) start.startOnce();
        EXPECT_EQ(starts, c.expectedStarts);
        // started() matches whether the callback ran, so it is false only in the case with no
        // answer and no launch start.
        EXPECT_EQ(start.started(), c.expectedStarts == 1);
    }
}

TEST(StartRulesTest, NothingStartsBeforeThereIsAPipeline) {
    PipelineStartOnce start;
    // With no callback set, startOnce reports false and does not mark a start, so the setStart
    // below still gets its one start.
    EXPECT_FALSE(start.startOnce());
    EXPECT_FALSE(start.started());
    int starts = 0;
    start.setStart([&] { ++starts; });
    EXPECT_TRUE(start.startOnce());
    EXPECT_EQ(starts, 1);
}

TEST(StartRulesTest, CameraIsUndecidedUntilTheUserConsents) {
    // A false first argument gives notDetermined whatever the second one is; only a true first
    // argument lets the second choose between authorized and denied.
    EXPECT_EQ(launchCameraAuthorization(false, true), Auth::notDetermined);
    EXPECT_EQ(launchCameraAuthorization(false, false), Auth::notDetermined);
    EXPECT_EQ(launchCameraAuthorization(true, true), Auth::authorized);
    EXPECT_EQ(launchCameraAuthorization(true, false), Auth::denied);
}

}  // namespace
}  // namespace ostrel
