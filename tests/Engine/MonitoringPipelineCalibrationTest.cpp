/*
 * Drives the monitoring pipeline through PipelineHarness to test calibration runs: an explicit
 * baseline run over roughly ten seconds of frames, a slouch capture on top of a stored profile,
 * and the automatic baseline completed from a pool of stored windows. Answers come through
 * callbacks run on the harness executor, so each test drains the executor or advances simulated
 * time with run before checking the answers. It then checks the stored calibration file, the auto
 * pool and the last published update. The file also covers runs refused at their start, a waiting
 * run failed at shutdown, a restless window, and a profile whose file cannot be written.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <regex>

#include "PipelineHarness.hpp"

namespace ostrel::test {
namespace {

using CalibrationResult = Result<CalibrationProfile, CalibrationFailure>;
using SlouchResult = Result<SlouchSample, CalibrationFailure>;

TEST(MonitoringPipelineCalibration, BaselineRunAnswersAfterTheProfileIsWrittenAndPublished) {
    PipelineHarness h;  // manual tilt 5: the simulated neck angle is 11 degrees
    h.started();
    std::vector<CalibrationResult> answers;
    bool fileWrittenFirst = false;
    bool publishedFirst = false;
    // The callback checks ordering. When it runs, the profile must already be in the store and the
    // last published update must already show an explicit baseline in the Monitoring state.
    h.pipeline->runCalibration([&](CalibrationResult result) {
        answers.push_back(result);
        auto stored = h.calibrationStore->load();  // the file keeps whole seconds of its times
        // Only the baseline angle and the source are compared, so the rounding of stored times
        // cannot break the check.
        fileWrittenFirst = result.ok() && stored && stored->baselineNfDeg == result.value().baselineNfDeg &&
                           stored->source == BaselineSource::explicit_;
        publishedFirst = h.last().baselineSource == BaselineSource::explicit_ && h.last().runState.is<RunState::Monitoring>();
    });
    ::setenv("OSTREL_CAL_TRACE", "1", 1);  // the first frame came at start, so the window holds 2
    testing::internal::CaptureStderr();
    h.run(15);
    std::string err = testing::internal::GetCapturedStderr();
    ::unsetenv("OSTREL_CAL_TRACE");

    ASSERT_EQ(answers.size(), 1u);
    ASSERT_TRUE(answers[0].ok());
    const CalibrationProfile& profile = answers[0].value();
    EXPECT_TRUE(fileWrittenFirst);
    EXPECT_TRUE(publishedFirst);
    EXPECT_EQ(profile.source, BaselineSource::explicit_);
    // 11 is the neck angle of the harness's default scenario, so the baseline is just its median.
    EXPECT_DOUBLE_EQ(profile.baselineNfDeg, 11);
    EXPECT_FALSE(profile.slouch.has_value());
    EXPECT_EQ(profile.cameraID, "default");
    EXPECT_NE(err.find("OSTREL_CALIBRATION: verdict=success(medianNf: 11, medianTorso: "), std::string::npos) << err;
    // Every frame of the 10 s is inferred and present.
    std::smatch counts;
    // The regex pulls the inferred count n and the presence numerator and denominator out of the
    // trace. At 7 frames per second, ten seconds give about 70 frames, hence the lower bound; all
    // three numbers being equal means every frame was inferred and present.
    ASSERT_TRUE(std::regex_search(err, counts, std::regex(" n=(\\d+) .* presence=(\\d+)/(\\d+)\n"))) << err;
    EXPECT_GE(std::stoi(counts[1]), 70);
    EXPECT_EQ(counts[1], counts[2]);
    EXPECT_EQ(counts[1], counts[3]);
    EXPECT_NE(err.find("OSTREL_CAL_TRACE: step=warming(framesInWindow: 2) n=0 policy=full\n"), std::string::npos)
        << err;
    std::optional<CalibrationProfile> current;
    // currentProfile answers on the executor, so it has to be drained before `current` is set.
    h.pipeline->currentProfile([&](std::optional<CalibrationProfile> p) { current = p; });
    h.executor.runUntilIdle();
    EXPECT_EQ(current, profile);
}

// A slouch capture with no stored profile is answered at once with unstable. So is a second
// calibration asked while the first is still waiting. The first run is not answered until 15 s of
// frames have come, and then it succeeds.
TEST(MonitoringPipelineCalibration, RunsRefusedAtTheirStartFailAtOnce) {
    PipelineHarness h;
    h.started();
    std::vector<SlouchResult> slouch;
    h.pipeline->captureSlouch([&](SlouchResult r) { slouch.push_back(r); });  // no profile yet
    std::vector<CalibrationResult> first, second;
    h.pipeline->runCalibration([&](CalibrationResult r) { first.push_back(r); });
    h.pipeline->runCalibration([&](CalibrationResult r) { second.push_back(r); });
    h.executor.runUntilIdle();
    ASSERT_EQ(slouch.size(), 1u);
    EXPECT_EQ(slouch[0].error(), CalibrationFailure::unstable);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].error(), CalibrationFailure::unstable);
    EXPECT_TRUE(first.empty());
    h.run(15);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_TRUE(first[0].ok());
}

// For both kinds of run, a run kept waiting by a closed lid gets no answer during 20 s. It gets
// exactly one unstable answer at shutdown, and a run asked after shutdown is refused on the spot.
TEST(MonitoringPipelineCalibration, AWaitingRunFailsOnceAtShutdown) {
    for (bool slouch : {false, true}) {
        SCOPED_TRACE(slouch ? "slouch capture" : "baseline");
        PipelineHarness h;
        // A slouch capture needs a stored profile; without one it would be refused at its start
        // instead of waiting.
        if (slouch) h.storeProfile();
        h.started();
        std::vector<CalibrationFailure> failures;
        int answers = 0;
        auto ask = [&] {
            if (slouch) {
                h.pipeline->captureSlouch([&](SlouchResult r) {
                    ++answers;
                    if (!r.ok()) failures.push_back(r.error());
                });
            } else {
                h.pipeline->runCalibration([&](CalibrationResult r) {
                    ++answers;
                    if (!r.ok()) failures.push_back(r.error());
                });
            }
        };
        ask();
        h.pipeline->submit(RunEvent{RunEvent::LidClosed{}});  // no outputs can arrive
        h.executor.runUntilIdle();
        h.run(20);
        EXPECT_EQ(answers, 0);
        h.pipeline->shutdown();
        h.executor.runUntilIdle();
        EXPECT_EQ(answers, 1);
        ask();  // after shutdown a run is refused at once
        h.executor.runUntilIdle();
        EXPECT_EQ(answers, 2);
        EXPECT_EQ(failures,
                  (std::vector<CalibrationFailure>{CalibrationFailure::unstable, CalibrationFailure::unstable}));
    }
}

TEST(MonitoringPipelineCalibration, RestlessWindowFailsAndLeavesNoProfile) {
    PipelineHarness h;
    auto scripted = std::make_shared<ScriptedRuntime>();
    h.modelRuntime = scripted;
    h.started();
    std::vector<CalibrationResult> answers;
    h.pipeline->runCalibration([&](CalibrationResult r) { answers.push_back(r); });
    testing::internal::CaptureStderr();
    // The neck alternates between 10 and 20 degrees at every 1/7 s step for at most 15 s, stopping
    // at the first answer. That spread makes the verdict unstable, so no calibration file is
    // written and the state stays Uncalibrated.
    for (int i = 0; i < 7 * 15 && answers.empty(); ++i) {
        scripted->shape.neckForwardDeg = (i % 2) ? 10 : 20;
        h.run(1.0 / 7);
    }
    std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].error(), CalibrationFailure::unstable);
    EXPECT_NE(err.find("OSTREL_CALIBRATION: verdict=unstable n="), std::string::npos) << err;
    EXPECT_FALSE(std::filesystem::exists(h.dir / "calibration.json"));
    EXPECT_TRUE(h.last().runState.is<RunState::Uncalibrated>());
}

TEST(MonitoringPipelineCalibration, SlouchKeepsTheProfilesSourceAndThePool) {
    for (BaselineSource source : {BaselineSource::explicit_, BaselineSource::auto_}) {
        SCOPED_TRACE(rawValue(source));
        // Tilt 30 on top of the harness profile's 6-degree baseline gives a neck angle of 36, the
        // slouch value expected below.
        PipelineHarness h(manualTilt(30));
        CalibrationProfile stored = h.profile();
        stored.source = source;
        ASSERT_TRUE(h.calibrationStore->save(stored).ok());
        // One pool window is saved so the test can tell whether adopting the slouch cleared the
        // pool.
        const BaselineWindow window{.medianNf = 6, .medianTorsoPitchDeg = -12, .cameraID = "default", .endedAt = h.clock.now()};
        ASSERT_TRUE(h.autoPool->save({window}).ok());
        h.started();
        std::vector<SlouchResult> answers;
        h.pipeline->captureSlouch([&](SlouchResult r) { answers.push_back(r); });
        h.run(10);
        ASSERT_EQ(answers.size(), 1u);
        ASSERT_TRUE(answers[0].ok());
        EXPECT_DOUBLE_EQ(answers[0].value().nfDeg, 36);
        auto now = h.calibrationStore->load();
        ASSERT_TRUE(now.has_value());
        EXPECT_EQ(now->source, source);
        EXPECT_EQ(now->baselineNfDeg, stored.baselineNfDeg);
        ASSERT_TRUE(now->slouch.has_value());
        EXPECT_EQ(now->slouch->nfDeg, 36);
        // The times are compared to within a second because the file keeps only whole seconds.
        EXPECT_LT(std::abs(secondsBetween(now->slouch->capturedAt, answers[0].value().capturedAt)), 1.0);
        // Only an explicit profile clears the pool when it is adopted.
        EXPECT_EQ(h.autoPool->load().size(), source == BaselineSource::auto_ ? 1u : 0u);
    }
}

TEST(MonitoringPipelineCalibration, AProfileThatCannotBeSavedIsStillAdoptedAndSaysSo) {
    PipelineHarness h;
    // A plain file named blocker stands where the store's folder must be, so saving the profile
    // fails.
    writeAll(h.dir / "blocker", "a file where a folder should be");
    h.calibrationStore = std::make_shared<CalibrationStore>(h.dir / "blocker" / "calibration.json");
    h.started();
    std::vector<CalibrationResult> answers;
    h.pipeline->runCalibration([&](CalibrationResult r) { answers.push_back(r); });
    testing::internal::CaptureStderr();
    h.run(15);
    std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(answers[0].ok());
    EXPECT_NE(err.find("OSTREL_CALIBRATION: profile save failed\n"), std::string::npos) << err;
    // The profile is still adopted: the published source is explicit even though nothing was
    // written.
    EXPECT_EQ(h.last().baselineSource, BaselineSource::explicit_);
}

// 29 steady windows over the last 25 minutes: the next good window completes the automatic baseline.
void fillPool(PipelineHarness& h) {
    // The windows end 50 s apart, from 1500 s before now (i = 0) to 100 s before now (i = 28), all
    // with the same medians and camera.
    std::vector<BaselineWindow> windows;
    for (int i = 0; i < 29; ++i)
        windows.push_back({.medianNf = 11, .medianTorsoPitchDeg = -12, .cameraID = "default",
                           .endedAt = addSeconds(h.clock.now(), -25 * 60 + i * 50)});
    ASSERT_TRUE(h.autoPool->save(windows).ok());
}

TEST(MonitoringPipelineCalibration, AutomaticBaselineIsAdoptedFromTheThirtiethWindow) {
    PipelineHarness h;
    fillPool(h);
    h.started();
    h.run(14);
    // After 14 s of frames the published source is automatic and the progress report is gone.
    EXPECT_EQ(h.last().baselineSource, BaselineSource::auto_);
    EXPECT_TRUE(h.last().runState.is<RunState::Monitoring>());
    EXPECT_FALSE(h.last().autoProgress.has_value());
    auto stored = h.calibrationStore->load();
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->source, BaselineSource::auto_);
    EXPECT_TRUE(stored->slouch.has_value());
    EXPECT_EQ(h.autoPool->load().size(), 30u);  // an automatic profile keeps the pool
}

TEST(MonitoringPipelineCalibration, AutomaticBaselineNeverOverridesAnExplicitOneBeingAdopted) {
    PipelineHarness h;
    fillPool(h);
    // The pipeline is built but not yet started, so runCalibration is queued ahead of the first
    // model output.
    h.build();
    std::vector<CalibrationResult> answers;
    // Asked before the first output: the explicit and the automatic window close on the same output.
    h.pipeline->runCalibration([&](CalibrationResult r) { answers.push_back(r); });
    h.pipeline->start();
    h.run(15);
    ASSERT_EQ(answers.size(), 1u);
    ASSERT_TRUE(answers[0].ok());
    // No published update ever reported the automatic source, not even for a moment.
    for (const auto& u : h.seen) EXPECT_NE(u.baselineSource, BaselineSource::auto_);
    EXPECT_EQ(h.calibrationStore->load()->source, BaselineSource::explicit_);
    EXPECT_TRUE(h.autoPool->load().empty());  // an explicit profile clears the pool
}

}  // namespace
}  // namespace ostrel::test
