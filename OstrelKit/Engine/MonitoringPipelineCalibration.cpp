// Calibration and slouch runs, the adoption of a profile, and the automatic baseline.
#include <algorithm>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "Domain/AutoBaseline.hpp"
#include "Domain/CalibrationWindow.hpp"
#include "Engine/MonitoringPipelineEngine.hpp"
#include "Foundation/Calendar.hpp"
#include "Foundation/Diagnose.hpp"
#include "Foundation/Numbers.hpp"
#include "Store/CalibrationStore.hpp"

namespace ostrel {

namespace {

// Builds one sample from a model output. The sample's confidence comes from fuseConfidence over
// the teacher uncertainty, presence and frames in window. Explicit runs and the automatic window
// both use this, so `validateCalibrationWindow` judges them on the same terms.
CalibrationSample makeSample(const ModelOutput& o, bool present, Instant at) {
    return CalibrationSample{.nfDeg = o.neckForwardDeg,
                             .torsoPitchDeg = o.torsoPitchDeg,
                             .confidence = fuseConfidence(o.teacherUncertainty, present, o.framesInWindow),
                             .presence = present,
                             .framesInWindow = o.framesInWindow,
                             .at = at};
}

// "verdict=<verdict> n=.. confMedian=.. confMin=.. meanJump=.. presence=../.." for a judged window.
std::string verdictLine(const Result<WindowMedians, CalibrationFailure>& verdict,
                        const std::vector<CalibrationSample>& samples) {
    // On success this shows both medians; on failure it shows the failure's raw value.
    std::string text =
        verdict.ok() ? fmt::format("success(medianNf: {}, medianTorso: {})", formatShortest(verdict.value().medianNf),
                                   formatShortest(verdict.value().medianTorso))
                     : std::string(rawValue(verdict.error()));
    std::vector<double> confidences;
    double jumps = 0;
    int present = 0;
    // Gathers every confidence, counts present samples and sums the absolute neck-forward change
    // between neighbours. For example, nf values 10, 12 and 11 give jumps 2 + 1 = 3.
    for (std::size_t i = 0; i < samples.size(); ++i) {
        confidences.push_back(samples[i].confidence);
        if (samples[i].presence) ++present;
        if (i > 0) jumps += std::abs(samples[i].nfDeg - samples[i - 1].nfDeg);
    }
    const int n = static_cast<int>(samples.size());
    // An empty window reports zeros, so `upperMedian` and the `min_element` dereference never see
    // an empty vector. The mean jump needs two samples: 3 / (3 - 1) = 1.5 for the example above.
    const double confMedian = confidences.empty() ? 0 : upperMedian(confidences);
    const double confMin = confidences.empty() ? 0 : *std::min_element(confidences.begin(), confidences.end());
    const double meanJump = n > 1 ? jumps / (n - 1) : 0;
    return fmt::format("verdict={} n={} confMedian={:.3f} confMin={:.3f} meanJump={:.2f} presence={}/{}", text, n,
                       confMedian, confMin, meanJump, present, n);
}

}  // namespace

// ---- public commands ----------------------------------------------------------------------------------

void MonitoringPipeline::runCalibration(CalibrationDone done) {
    // The run starts in a job; `done` is later called on the engine executor, not the caller's
    // thread.
    post([done = std::move(done)](Engine& e) mutable { e.runCalibration(std::move(done)); });
}

void MonitoringPipeline::captureSlouch(SlouchDone done) {
    post([done = std::move(done)](Engine& e) mutable { e.captureSlouch(std::move(done)); });
}

void MonitoringPipeline::completeCalibration(CalibrationProfile profile, std::function<void()> done) {
    // `done` runs only after the engine's `completeCalibration` has returned.
    post([profile = std::move(profile), done = std::move(done)](Engine& e) {
        e.completeCalibration(profile);
        if (done) done();
    });
}

void MonitoringPipeline::currentProfile(std::function<void(std::optional<CalibrationProfile>)> done) {
    post([done = std::move(done)](Engine& e) { done(e.calibration); });
}

// ---- runs ---------------------------------------------------------------------------------------------

void MonitoringPipeline::Engine::runCalibration(CalibrationDone done) {
    // One run at a time; and after shutdown no output will ever come.
    if (calibrationDone || slouchDone || stopped) {
        // Explicit and slouch runs share one sample buffer, so a second run, or any run after
        // shutdown, is answered at once with `unstable`.
        done(failure(CalibrationFailure::unstable));
        return;
    }
    // Replaces any half-filled buffer, so the window starts at this run's next frame.
    calibrationSamples.emplace();
    calibrationDone = std::move(done);
}

void MonitoringPipeline::Engine::captureSlouch(SlouchDone done) {
    // A slouch reference is stored onto the current profile, so it needs one.
    if (!calibration || calibrationDone || slouchDone || stopped) {
        done(failure(CalibrationFailure::unstable));
        return;
    }
    calibrationSamples.emplace();
    slouchDone = std::move(done);
}

// Each frame is appended. The window closes once it spans the slouch or calibration length from
// its first sample. For example, with 10 s, a sample at 9.9 s returns and the sample at 10.0 s
// judges the window.
void MonitoringPipeline::Engine::collectCalibration(const ModelOutput& output, bool present, Instant at) {
    if (!calibrationSamples) calibrationSamples.emplace();
    calibrationSamples->push_back(makeSample(output, present, at));
    const double windowS = slouchDone ? Tuning::slouchSeconds : Tuning::calibrationSeconds;
    if (secondsBetween(calibrationSamples->front().at, at) < windowS) return;

    // The buffer is moved out and emptied before judging, so the next call starts a fresh window.
    const std::vector<CalibrationSample> samples = std::move(*calibrationSamples);
    calibrationSamples.reset();
    const auto verdict = validateCalibrationWindow(samples);
    diagnose("OSTREL_CALIBRATION", verdictLine(verdict, samples));

    // The slouch branch is checked first. The two callbacks are never both set, because each run
    // refuses to start while the other waits.
    if (slouchDone) {
        SlouchDone done = std::exchange(slouchDone, nullptr);
        if (!verdict.ok()) {
            done(failure(verdict.error()));
        } else if (!calibration) {
            // The profile may have been cleared since the run began; the run then fails as
            // `unstable`.
            done(failure(CalibrationFailure::unstable));
        } else {
            const SlouchSample slouch{.nfDeg = verdict.value().medianNf, .capturedAt = at};
            // Only the slouch is replaced; the baseline and the rest of the profile are kept.
            CalibrationProfile profile = *calibration;
            profile.slouch = slouch;
            adoptLater(std::move(profile), [done = std::move(done), slouch] { done(slouch); });
        }
        return;
    }
    // `done` can be empty here, so each call is guarded.
    CalibrationDone done = std::exchange(calibrationDone, nullptr);
    if (!verdict.ok()) {
        if (done) done(failure(verdict.error()));
        return;
    }
    // A new baseline always drops a previously captured slouch.
    CalibrationProfile profile{.source = BaselineSource::explicit_,
                               .baselineNfDeg = verdict.value().medianNf,
                               .baselineTorsoPitchDeg = verdict.value().medianTorso,
                               .slouch = std::nullopt,
                               .calibratedAt = at,
                               .cameraID = std::string(CalibrationProfile::defaultCameraID)};
    adoptLater(profile, [done = std::move(done), profile] {
        if (done) done(profile);
    });
}

// `completionsPending` counts adoptions that are not yet run; `shared_from_this` keeps the engine
// alive until the job runs.
void MonitoringPipeline::Engine::adoptLater(CalibrationProfile profile, std::function<void()> then) {
    // The frame step goes on while the profile is adopted in a job of its own; the caller hears of it
    // only after the profile is stored and the update that shows it is published.
    ++completionsPending;
    executor.post([self = shared_from_this(), profile = std::move(profile), then = std::move(then)] {
        self->completeCalibration(profile);
        --self->completionsPending;
        if (then) then();
    });
}

// The profile takes effect before the save is tried.
void MonitoringPipeline::Engine::completeCalibration(const CalibrationProfile& profile) {
    calibration = profile;
    // The profile is adopted in any case; a failed save must not go unnoticed.
    if (!calibrationStore->save(profile).ok()) diagnose("OSTREL_CALIBRATION", "profile save failed");
    // An explicit baseline discards the automatic pool: in memory, the half-built window and the
    // stored copy. Automatic profiles keep the pool.
    if (profile.source == BaselineSource::explicit_) {
        autoPoolCache.clear();
        autoWindowSamples.clear();
        if (autoPool) (void)autoPool->clear();
    }
    applyEvent(RunEvent{RunEvent::Calibrated{}});
}

void MonitoringPipeline::Engine::failWaitingRuns() {
    calibrationSamples.reset();
    // `exchange` empties each member before calling it, so each waiting callback runs at most
    // once.
    if (CalibrationDone done = std::exchange(calibrationDone, nullptr)) done(failure(CalibrationFailure::unstable));
    if (SlouchDone done = std::exchange(slouchDone, nullptr)) done(failure(CalibrationFailure::unstable));
}

// ---- automatic baseline -------------------------------------------------------------------------------

void MonitoringPipeline::Engine::collectAutoWindow(const ModelOutput& output, bool present, Instant at) {
    // Windows run back to back with the calibration length. Each window is judged and cleared
    // whether it passes or not; only passing windows join the pool.
    autoWindowSamples.push_back(makeSample(output, present, at));
    if (secondsBetween(autoWindowSamples.front().at, at) < Tuning::calibrationSeconds) return;
    const auto verdict = validateCalibrationWindow(autoWindowSamples);
    autoWindowSamples.clear();
    if (!verdict.ok()) return;

    autoPoolCache.push_back(BaselineWindow{.medianNf = verdict.value().medianNf,
                                           .medianTorsoPitchDeg = verdict.value().medianTorso,
                                           .cameraID = std::string(CalibrationProfile::defaultCameraID),
                                           .endedAt = at});
    // Windows that ended more than `autoPoolDays` × `secondsPerDay` seconds before `at` are
    // dropped from the pool.
    const Instant cutoff = addSeconds(at, -Tuning::autoPoolDays * secondsPerDay);
    std::erase_if(autoPoolCache, [&](const BaselineWindow& w) { return w.endedAt < cutoff; });
    // The save result is ignored; the in-memory cache still drives the baseline.
    if (autoPool) (void)autoPool->save(autoPoolCache);

    auto profile =
        deriveAutoBaseline(autoPoolCache, std::string(CalibrationProfile::defaultCameraID), at, tuning);
    // Never over a profile in force or an explicit baseline that is being adopted; the pool stays.
    if (profile && !calibration && completionsPending == 0) completeCalibration(*profile);
}

}  // namespace ostrel
