/*
 * Covers the onboarding flow and model: the step order, the baseline hold and slouch capture over
 * a scripted engine, live readings from published updates, the readout texts, and the camera
 * request over a fake camera and a temporary consent file. The model's timers are manual, so each
 * countdown moves only when a rig advances them, and the scripted gateway answers requests only
 * when a test tells it to. The rigs own the engine, timers and model together, so each test builds
 * one rig, drives the model through it and reads back the model's state and the callbacks it
 * fired.
 */
#include "Onboarding/OnboardingModel.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cerrno>
#include <cmath>
#include <limits>

#include "../Devices/FakeCamera.hpp"
#include "App/CameraConsent.hpp"
#include "DesignSystem/ManualTimers.hpp"
#include "Onboarding/CameraAccess.hpp"
#include "Onboarding/OnboardingReadouts.hpp"
#include "ScriptedGateway.hpp"
#include "Settings/SettingsStore.hpp"
#include "TempDir.hpp"

namespace ostrel {
namespace {

using Step = OnboardingStep;

// Raw steps run from 1 to 8. Both 0 and 9 give nullopt, and steps compare in flow order.
TEST(OnboardingFlowTest, StepsExistFromOneToEight) {
    EXPECT_EQ(onboardingStepFromRaw(0), std::nullopt);
    EXPECT_EQ(onboardingStepFromRaw(1), Step::privacy);
    EXPECT_EQ(onboardingStepFromRaw(8), Step::done);
    EXPECT_EQ(onboardingStepFromRaw(9), std::nullopt);
    EXPECT_LT(Step::privacy, Step::cameraPermission);
    EXPECT_EQ(caseName(Step::cameraPermission), "cameraPermission");
}

TEST(OnboardingFlowTest, AdvanceAndBackFromEachStep) {
    struct Case {
        Step from;
        Step advanced;
        Step backed;
    };
    // Back from privacy stays on privacy, and done stays done both ways; each other step moves one
    // place.
    const Case cases[] = {
        {Step::privacy, Step::cameraPermission, Step::privacy},
        {Step::cameraPermission, Step::units, Step::privacy},
        {Step::units, Step::frameCheck, Step::cameraPermission},
        {Step::frameCheck, Step::baseline, Step::units},
        {Step::baseline, Step::tryIt, Step::frameCheck},
        {Step::tryIt, Step::nudgesOptIn, Step::baseline},
        {Step::nudgesOptIn, Step::done, Step::tryIt},
        {Step::done, Step::done, Step::done},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(caseName(c.from)));
        OnboardingFlow forward{c.from};
        forward.advance();
        EXPECT_EQ(forward.step, c.advanced);
        OnboardingFlow backward{c.from};
        backward.back();
        EXPECT_EQ(backward.step, c.backed);
    }
}

// A model over a scripted engine with manual timers, and what its callbacks saw.
struct HoldRig {
    // The model is built in the body once timers and engine exist. It counts onCalibrated calls
    // and reads weights in kilograms.
    explicit HoldRig(Step entry = Step::baseline) {
        model = std::make_unique<OnboardingModel>(
            entry, OnboardingModel::Dependencies{.gateway = &engine, .timers = &timers, .unit = WeightUnit::kg});
        model->setCallbacks({.onCalibrated = [this] { ++calibrated; }});
    }
    // The countdown after each of `seconds` one-second steps.
    std::vector<int> countdownOver(int seconds, int (OnboardingModel::*read)() const = &OnboardingModel::countdown) {
        // Takes one reading after each one-second advance, so a start at 10 gives 9 first.
        std::vector<int> seen;
        for (int i = 0; i < seconds; ++i) {
            timers.advance(1.0);
            seen.push_back((*model.*read)());
        }
        return seen;
    }

    FakeClock clock;
    test::ManualTimerFactory timers{clock};
    test::ScriptedGateway engine;
    // Declared after the clock, timers and engine, so it is destroyed before the objects it points
    // to.
    std::unique_ptr<OnboardingModel> model;
    int calibrated = 0;
};

TEST(OnboardingModelTest, AHoldAnsweredAfterTwelveSecondsCountsDownAndHoldsZero) {
    HoldRig rig;
    rig.model->startCalibration();
    EXPECT_TRUE(rig.model->calibrating());
    EXPECT_EQ(rig.model->countdown(), 10);
    // The countdown stops at 0 and stays there while the engine has not answered; only the answer
    // ends the hold.
    EXPECT_EQ(rig.countdownOver(12), (std::vector<int>{9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0, 0}));
    rig.engine.answerCalibration();
    EXPECT_EQ(rig.calibrated, 1);
    EXPECT_FALSE(rig.model->calibrating());
    EXPECT_EQ(rig.model->countdown(), 0);
    // A successful hold moves the flow on by itself and fires onCalibrated once.
    EXPECT_EQ(rig.model->step(), Step::tryIt);
}

TEST(OnboardingModelTest, AFailedHoldShowsItsReasonThenHoldsAgain) {
    HoldRig rig;
    rig.model->startCalibration();
    rig.timers.advance(3.0);
    rig.engine.answerCalibration(CalibrationFailure::tooDark);
    EXPECT_EQ(rig.model->calibrationFailure(), CalibrationFailure::tooDark);
    EXPECT_FALSE(rig.model->calibrating());
    // The answer came at 3 s, so the countdown froze at 10 - 3 = 7.
    EXPECT_EQ(rig.model->countdown(), 7);  // the ticker stopped with the answer
    // The retry waits 1.5 s after the failure: 1.4 s leaves the reason showing, and the next 0.1 s
    // asks the engine again with a full countdown.
    rig.timers.advance(1.4);
    EXPECT_EQ(rig.model->calibrationFailure(), CalibrationFailure::tooDark);
    EXPECT_TRUE(rig.engine.calibrations.empty());
    rig.timers.advance(0.1);
    EXPECT_EQ(rig.engine.calibrations.size(), 1u);
    EXPECT_TRUE(rig.model->calibrating());
    EXPECT_EQ(rig.model->calibrationFailure(), std::nullopt);
    EXPECT_EQ(rig.model->countdown(), 10);
    EXPECT_EQ(rig.model->step(), Step::baseline);
    EXPECT_EQ(rig.calibrated, 0);
}

TEST(OnboardingModelTest, ASecondStartWhileHoldingChangesNothing) {
    HoldRig rig;
    rig.model->startCalibration();
    rig.timers.advance(2.0);
    rig.model->startCalibration();
    // The second start sends no new request and does not reset the countdown, which goes on from
    // 10 - 2 = 8.
    EXPECT_EQ(rig.engine.calibrations.size(), 1u);
    EXPECT_EQ(rig.model->countdown(), 8);
}

// After a cancel and a step back, an answer that arrives late neither moves the flow nor starts a
// retry. A late success still fires onCalibrated, since the engine saved the profile, and the
// countdown stays frozen at 10 - 4 = 6.
TEST(OnboardingModelTest, ALateAnswerAfterCancelNeitherMovesTheFlowNorHoldsAgain) {
    for (bool success : {true, false}) {
        SCOPED_TRACE(success ? "success" : "failure");
        HoldRig rig;
        rig.model->startCalibration();
        rig.timers.advance(4.0);
        rig.model->cancelCalibration();
        rig.model->back();
        EXPECT_FALSE(rig.model->calibrating());
        rig.engine.answerCalibration(success ? std::nullopt : std::optional(CalibrationFailure::unstable));
        rig.timers.advance(5.0);
        EXPECT_EQ(rig.model->step(), Step::frameCheck);
        EXPECT_EQ(rig.calibrated, success ? 1 : 0);  // the engine saved the profile all the same
        EXPECT_EQ(rig.model->calibrationFailure(), std::nullopt);
        EXPECT_TRUE(rig.engine.calibrations.empty());
        EXPECT_EQ(rig.model->countdown(), 6);
    }
}

// A cancelled hold's answer must not end or fail a newer one. After 2 + 1 seconds the newer hold
// reads 7, and the next answer completes it.
TEST(OnboardingModelTest, ALateAnswerLeavesANewerHoldAlone) {
    HoldRig rig;
    rig.model->startCalibration();
    rig.model->cancelCalibration();
    rig.model->startCalibration();  // back on the baseline page
    rig.timers.advance(2.0);
    rig.engine.answerCalibration(CalibrationFailure::unstable);  // the cancelled one
    EXPECT_TRUE(rig.model->calibrating());
    EXPECT_EQ(rig.model->calibrationFailure(), std::nullopt);
    rig.timers.advance(1.0);
    EXPECT_EQ(rig.model->countdown(), 7);
    rig.engine.answerCalibration();
    EXPECT_EQ(rig.model->step(), Step::tryIt);
    EXPECT_EQ(rig.calibrated, 1);
}

// Built without a gateway: both starts do nothing and the countdown keeps its starting 10.
TEST(OnboardingModelTest, WithoutAnEngineTheHoldsDoNothing) {
    OnboardingModel model(Step::baseline);
    model.startCalibration();
    model.startSlouchCapture();
    EXPECT_FALSE(model.calibrating());
    EXPECT_FALSE(model.slouchCapturing());
    EXPECT_EQ(model.countdown(), 10);
}

TEST(OnboardingModelTest, ACapturedSlouchStopsThePreviewAndMovesOn) {
    HoldRig rig(Step::tryIt);
    PreviewFeed feed;
    // Replaces the rig's model with one that has a preview, so this model has no onCalibrated
    // callback.
    rig.model = std::make_unique<OnboardingModel>(
        Step::tryIt,
        OnboardingModel::Dependencies{.gateway = &rig.engine,
                                      .preview = std::make_unique<PeekPreviewController>(&feed, [] { return true; }),
                                      .timers = &rig.timers});
    rig.model->ensurePreview();
    auto session = rig.model->previewSession();
    ASSERT_TRUE(session && session->running());
    rig.model->startSlouchCapture();
    // The slouch countdown starts at 5 and holds 0 until the engine answers, and a second start
    // during it sends nothing.
    EXPECT_EQ(rig.countdownOver(6, &OnboardingModel::slouchCountdown), (std::vector<int>{4, 3, 2, 1, 0, 0}));
    rig.model->startSlouchCapture();
    EXPECT_EQ(rig.engine.slouches.size(), 1u);
    rig.engine.answerSlouch();
    // The captured slouch stops the running session and drops it from the model before the flow
    // moves to nudgesOptIn.
    EXPECT_FALSE(session->running());
    EXPECT_EQ(rig.model->previewSession(), nullptr);
    EXPECT_EQ(rig.model->step(), Step::nudgesOptIn);
}

TEST(OnboardingModelTest, AFailedSlouchKeepsThePageAndItsReason) {
    HoldRig rig(Step::tryIt);
    rig.model->startSlouchCapture();
    rig.engine.answerSlouch(CalibrationFailure::tooDark);
    EXPECT_EQ(rig.model->slouchFailure(), CalibrationFailure::tooDark);
    EXPECT_FALSE(rig.model->slouchCapturing());
    EXPECT_EQ(rig.model->step(), Step::tryIt);
    rig.timers.advance(10.0);
    // Unlike a failed hold, a failed slouch is not retried by any timer; the page waits for the
    // user.
    EXPECT_TRUE(rig.engine.slouches.empty());  // nothing retried by itself
}

EngineUpdate withFrame(EngineUpdate update, PostureFrame frame) {
    update.frame = std::move(frame);
    return update;
}

// Tilt is rounded with halves away from zero (22.5 to 23, -0.5 to -1), and NaN shows no tilt. Each
// change fires liveTiltChanged once.
TEST(OnboardingModelTest, LiveReadingsFollowTheNewestUpdate) {
    HoldRig rig(Step::tryIt);
    int tiltSignals = 0;
    QObject::connect(rig.model.get(), &OnboardingModel::liveTiltChanged, [&] { ++tiltSignals; });
    struct Case {
        double tiltDeg;
        std::optional<int> shown;
    };
    const Case cases[] = {{22.5, 23}, {22.4, 22}, {-0.5, -1}, {std::numeric_limits<double>::quiet_NaN(), std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tiltDeg);
        rig.engine.publish(
            withFrame(rig.engine.update(), PostureFrame{DerivedFrame{.tiltDeg = c.tiltDeg, .loadKg = 9.46}}));
        EXPECT_EQ(rig.model->liveTilt(), c.shown);
        EXPECT_EQ(rig.model->liveKg(), 9.46);
        EXPECT_TRUE(rig.model->framePresence());
    }
    EXPECT_EQ(tiltSignals, 4);
    // The same reading again is no change.
    rig.engine.publish(rig.engine.update());
    EXPECT_EQ(tiltSignals, 4);

    rig.model->setFixtureKg(15.0);
    // An unknown frame carries no load, so liveKg falls back to the fixture weight while presence
    // still reads true.
    rig.engine.publish(withFrame(rig.engine.update(), PostureFrame{UnknownFrame{.presence = true}}));
    EXPECT_EQ(rig.model->liveKg(), 15.0);  // no known frame: the fixture shows
    EXPECT_TRUE(rig.model->framePresence());
}

TEST(OnboardingModelTest, CameraMissingFollowsTheRunStateOrTheFixture) {
    HoldRig rig(Step::frameCheck);
    EXPECT_FALSE(rig.model->cameraMissing());
    EngineUpdate update = rig.engine.update();
    // Only a missing camera counts; a refused permission leaves cameraMissing false, and the
    // fixture flag sets it whatever the run state is.
    update.runState.value = RunState::Unavailable{UnavailableReason{UnavailableReason::NoCamera{}}};
    rig.engine.publish(update);
    EXPECT_TRUE(rig.model->cameraMissing());
    update.runState.value = RunState::Unavailable{UnavailableReason{UnavailableReason::PermissionDenied{}}};
    rig.engine.publish(update);
    EXPECT_FALSE(rig.model->cameraMissing());
    rig.model->setFixtureCameraMissing(true);
    EXPECT_TRUE(rig.model->cameraMissing());
}

TEST(OnboardingReadoutsTest, NumbersLinesAndObjects) {
    // Whole kilograms print with no decimals, others with one, and no load prints a dash.
    EXPECT_EQ(OnboardingReadouts::loadNumber(15.0), "15");
    EXPECT_EQ(OnboardingReadouts::loadNumber(9.46), "9.5");
    EXPECT_EQ(OnboardingReadouts::loadNumber(std::nullopt), "—");
    EXPECT_EQ(OnboardingReadouts::leanLine(15.0, 23), "≈ a watermelon · 23° lean");
    // Without a tilt there is no lean line, even with a load.
    EXPECT_EQ(OnboardingReadouts::leanLine(15.0, std::nullopt), std::nullopt);
    EXPECT_EQ(OnboardingReadouts::uprightLoad(), "5.4");
    // The object changes at 8.5, 16 and 22 kg: 8.49 is still the smaller object and 8.5 already
    // the next.
    const std::pair<double, const char*> ladder[] = {{8.49, "≈ a bowling ball · 10° lean"},
                                                     {8.5, "≈ a watermelon · 10° lean"},
                                                     {16, "≈ a water-cooler jug · 10° lean"},
                                                     {22, "≈ a 7-year-old child · 10° lean"}};
    for (const auto& [kg, line] : ladder) EXPECT_EQ(OnboardingReadouts::leanLine(kg, 10), line) << kg;
}

// The camera page's request over a fake camera, the consent in a temporary settings file and a manual worker.
struct RequestRig {
    // Consent lives in a settings file in the temporary folder; path() is read again later to
    // check what was stored.
    RequestRig() { consent = std::make_unique<CameraConsent>(openSettingsFile(path())); }
    QString path() const { return QString::fromStdString((dir.path() / "settings.ini").string()); }
    // Runs the probe queued on the worker, then delivers the result posted back to the GUI thread;
    // the model sees no answer without both.
    void settle() {
        worker.runUntilIdle();
        QCoreApplication::processEvents();
    }

    // Declared first, so the folder exists before the constructor body opens the consent file
    // inside it.
    test::TempDir dir;
    FakeClock clock;
    ManualExecutor worker{clock};
    test::ManualTimerFactory timers{clock};
    std::shared_ptr<test::FakeCamera> camera = std::make_shared<test::FakeCamera>();
    QObject context;
    std::unique_ptr<CameraConsent> consent;
    std::unique_ptr<OnboardingModel> model;
};

TEST(OnboardingModelTest, CameraRequestTable) {
    struct Case {
        const char* name;
        bool endToEnd;
        std::vector<CameraNode> nodes;
        std::map<std::string, int> refusals;
        bool consentStored;
        bool denied;
        Step page;
    };
    const CameraNode a{"/dev/video0", 0, "cam-a"};
    const CameraNode b{"/dev/video2", 2, "cam-b"};
    // End-to-end moves on at once and stores no consent, even over a node that refuses. When every
    // node refuses, consent is still stored but access is denied and the page stays. One node
    // opening, or no camera at all, moves on to units.
    const Case cases[] = {
        {"end-to-end", true, {a}, {{"/dev/video0", EACCES}}, false, false, Step::units},
        {"every node refuses",
         false,
         {a, b},
         {{"/dev/video0", EACCES}, {"/dev/video2", EPERM}},
         true,
         true,
         Step::cameraPermission},
        {"one node opens", false, {a, b}, {{"/dev/video0", EACCES}}, true, false, Step::units},
        {"no camera", false, {}, {}, true, false, Step::units},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RequestRig rig;
        rig.camera->nodes = c.nodes;
        rig.camera->probeErrors = c.refusals;
        rig.model = std::make_unique<OnboardingModel>(
            Step::cameraPermission, OnboardingModel::Dependencies{.requestAccess =
                                                                      [&rig](std::function<void(bool)> done) {
                                                                          requestCameraAccess(*rig.consent, rig.worker,
                                                                                              rig.camera, &rig.context,
                                                                                              std::move(done));
                                                                      },
                                                                  .timers = &rig.timers,
                                                                  .endToEnd = c.endToEnd});
        int resolved = 0;
        rig.model->setCallbacks({.onPermissionResolved = [&] { ++resolved; }});
        rig.model->requestCamera();
        // End-to-end moves on before the worker runs; otherwise the page waits for the probe.
        EXPECT_EQ(rig.model->step(), c.endToEnd ? Step::units : Step::cameraPermission);  // the probe is not done yet
        rig.settle();
        EXPECT_EQ(SettingsText::readFlag(openSettingsFile(rig.path())->value(SettingsKey::cameraConsent)),
                  c.consentStored);
        EXPECT_EQ(rig.model->permissionDenied(), c.denied);
        // Each row resolves the permission exactly once, whether or not access was granted.
        EXPECT_EQ(resolved, 1);
        EXPECT_EQ(rig.model->step(), c.page);
    }
}

}  // namespace
}  // namespace ostrel
