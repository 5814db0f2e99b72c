// The per-frame step of the monitoring pipeline.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <fmt/format.h>

#include "Analytics/Analytics.hpp"
#include "Analytics/EventPayloads.hpp"
#include "Domain/Fatigue.hpp"
#include "Domain/LoadModel.hpp"
#include "Domain/NudgePolicy.hpp"
#include "Domain/RunStateMachine.hpp"
#include "Engine/MonitoringPipelineEngine.hpp"
#include "Foundation/Diagnose.hpp"
#include "Foundation/Numbers.hpp"

namespace ostrel {

namespace {

// Builds the UnknownFrame that every non-derived outcome in process and deriveFrame returns, so
// those paths differ only in reason, confidence, presence and timestamp.
PostureFrame unknownFrame(UnknownReason reason, double confidence, bool presence, Instant at) {
    return PostureFrame{UnknownFrame{.reason = reason, .confidence = confidence, .presence = presence, .timestamp = at}};
}

// Formats which case an inference step took. It is used only in the calibration trace.
std::string describe(const InferenceStep& step) {
    return std::visit(overloaded{[](const InferenceStep::Output& o) {
                                     return fmt::format("output(neckForwardDeg: {}, framesInWindow: {})",
                                                        formatShortest(o.output.neckForwardDeg),
                                                        o.output.framesInWindow);
                                 },
                                 [](const InferenceStep::Warming& w) {
                                     return fmt::format("warming(framesInWindow: {})", w.framesInWindow);
                                 },
                                 [](const InferenceStep::Failed& f) { return fmt::format("failed({})", f.error.code); }},
                      step.value);
}

// Gives the string that the nudge-shown analytics payload carries as its kind.
std::string_view kindName(const NudgeKind& kind) {
    return std::visit(overloaded{[](const NudgeKind::LoadLead&) { return std::string_view("load_lead"); },
                                 [](const NudgeKind::FatigueRecovery&) { return std::string_view("fatigue_recovery"); },
                                 [](const NudgeKind::Agent&) { return std::string_view("agent"); },
                                 [](const NudgeKind::Teaching&) { return std::string_view("teaching"); }},
                      kind.value);
}

}  // namespace

// The exchange makes repeated calls cheap: while a drain job is already posted, later calls return
// at once, so at most one drain job is pending. The posted job holds a shared_ptr, which keeps the
// engine alive until the job runs.
void MonitoringPipeline::Engine::scheduleFrameDrain() {
    if (frameDrainPosted.exchange(true)) return;
    executor.post([self = shared_from_this()] { self->drainOneFrame(); });
}

void MonitoringPipeline::Engine::drainOneFrame() {
    // Cleared before the frame is processed, so a scheduleFrameDrain call made while this job runs
    // posts a fresh job instead of being swallowed.
    frameDrainPosted = false;
    if (stopped) return;
    // One frame per job, so run events and commands are applied between two frames.
    if (auto frame = camera->frames().take()) process(*frame);
    // Reposts itself while frames remain, handling one frame per job. After stop it returns
    // earlier, leaving any queued frames untouched.
    if (camera->frames().size() > 0) scheduleFrameDrain();
}

void MonitoringPipeline::Engine::process(const ModelInputFrame& input) {
    // Gates and time.
    if (capturePolicy.is<CapturePolicy::Off>()) return;
    const Instant now = input.capturedAt;
    // Fatigue rolls over first and the ledger then follows fatigue's day, so both always describe
    // the same day.
    fatigue = rolloverIfNeeded(fatigue, now, calendar);
    if (fatigue.day != ledger.date) rolloverLedger(fatigue.day);

    const std::optional<Instant> prev = lastFrameAt;
    lastFrameAt = now;
    // The first frame uses firstFrameDtS. Later frames use the time since the previous frame,
    // capped at 1 s, with NaN or a backward clock giving 0. For example, frames 0.2 s apart give
    // dt 0.2, and a 5 s gap gives 1.0.
    double dt = firstFrameDtS;
    if (prev) {
        double sincePrevS = secondsBetween(*prev, now);
        // A gap longer than frameGapResetS empties the model window, so infer returns Warming
        // until the window refills.
        if (sincePrevS > frameGapResetS) runtime->reset();
        dt = (std::isnan(sincePrevS) || sincePrevS < 0) ? 0 : std::min(sincePrevS, 1.0);
    }
    // Frames in a burst gap are dropped after lastFrameAt is updated, so the next frame's dt
    // starts from the dropped frame rather than spanning the gap. The model window is not fed
    // either.
    if (capturePolicy.is<CapturePolicy::Bursts>() && burst &&
        std::holds_alternative<BurstPhase::Gap>(burstPhase(*burst, now).value))
        return;

    // Presence.
    bool present = presenceState ? presenceState->present : true;
    // The presence reducer runs only when the detector yields a sample. Otherwise the last
    // presence is kept, defaulting to present before any sample. A first state starts at the
    // sample's own time.
    if (auto sample = presence->sample(input)) {
        PresenceState state = presenceState.value_or(PresenceState::startingAt(sample->sampledAt));
        auto [next, event] = reducePresence(state, *sample, now, tuning);
        presenceState = next;
        present = next.present;
        if (event) enqueue(std::move(*event));
    }
    // Under PresenceOnly, the model never sees the frame and no inference or accrual happens.
    if (capturePolicy.is<CapturePolicy::PresenceOnly>()) return;

    // Model window and inference stride; a calibration run infers every frame.
    runtime->push(input);
    frameTick = (frameTick + 1) % Tuning::inferStride;
    // Only one frame in inferStride is inferred, unless calibration is collecting samples. Skipped
    // frames bank their dt so the next inference accrues the full span. For example, with a stride
    // of 3 and frames 0.1 s apart, two skipped frames carry 0.2 s and the inferring frame adds 0.1
    // s, giving a dtStep of 0.3.
    if (!calibrationSamples && frameTick != 0) {
        pendingInferDt += dt;
        return;
    }
    const double carried = pendingInferDt;
    pendingInferDt = 0;
    const InferenceStep step = runtime->infer();
    // The trace is written only while calibration samples are collected and OSTREL_CAL_TRACE is
    // set.
    if (calibrationSamples && std::getenv("OSTREL_CAL_TRACE"))
        diagnose("OSTREL_CAL_TRACE", fmt::format("step={} n={} policy={}", describe(step), calibrationSamples->size(),
                                                 toString(capturePolicy)));
    const ModelOutput* output = step.output();
    if (!output) {
        // Warming or failed: the frame time since the last inference reaches neither accrual nor fatigue.
        publishTick(std::nullopt, std::nullopt, std::nullopt);
        return;
    }

    // Calibration hooks.
    if (calibrationSamples) collectCalibration(*output, present, now);
    // Until a calibration profile exists, outputs only feed the automatic baseline window. The
    // tick shows a lowConfidence unknown frame with confidence 0, and nothing accrues.
    if (!calibration) {
        collectAutoWindow(*output, present, now);
        publishTick(unknownFrame(UnknownReason::lowConfidence, 0, present, now), std::nullopt, std::nullopt);
        return;
    }

    // Posture frame and reducers.
    const PostureFrame raw = deriveFrame(*output, present);
    // The stabilized frame drives accrual, fatigue, buckets and nudges. The held frame is used
    // only for the published display.
    auto [nextRecovery, frame] = stabilizeRecovery(recovery, raw);
    recovery = nextRecovery;
    auto [nextHold, held] = holdDisplay(displayHold, raw, Tuning::displayHoldS);
    displayHold = std::move(nextHold);
    const RunState run = deriveRunState(conditions);
    const double dtStep = carried + dt;
    accrual = accrueTime(accrual, run, frame, dtStep);
    fatigue = tickFatigue(fatigue, run, frame, dtStep, now, tuning);
    // Fatigue is copied into the ledger before applyAccrual, so the ledger it returns carries this
    // frame's fatigue.
    ledger.fatigue = fatigue;
    ledger = applyAccrual(accrual, ledger);
    BucketAdvance advanced = advanceBucket(openBucket, frame, now, calendar);
    openBucket = advanced.open;
    // A bucket that closed at this frame is appended to the day's ledger, and the newly opened one
    // stays in openBucket.
    if (advanced.closed) ledger.buckets.push_back(*advanced.closed);

    // Nudges.
    const double threshold = heavyThresholdKg();
    // Dwell is updated with the same threshold that the nudge evaluation and the analytics payload
    // receive.
    dwell = nextHeavyDwell(dwell, frame, threshold, now, tuning);
    const bool quietNow = isQuietNow(calendar.local(now).minuteOfDay(), quietHours);
    NudgeEvaluation evaluation = evaluateNudge(NudgeContext{.settings = nudgeSettings,
                                                            .ledger = nudgeLedger,
                                                            .dwell = dwell,
                                                            .frame = frame,
                                                            .fatigue = fatigue.fatigue,
                                                            .quietNow = quietNow,
                                                            .focusActive = focusActive,
                                                            .run = run,
                                                            .now = now,
                                                            .baselineSource = calibration->source,
                                                            .thresholdKg = threshold,
                                                            .tuning = tuning,
                                                            .contextMismatch = contextMismatchActive});
    nudgeLedger = std::move(evaluation.ledger);
    // A nudge fired when the decision is anything but None. autoUnload then runs on the ledger
    // this evaluation produced, and trackNudgeShown reads gateState after autoUnload may have
    // changed it.
    const bool fired = !std::holds_alternative<NudgeDecision::None>(evaluation.decision.value);
    if (fired) ++ledger.nudgesShown;
    autoUnload(frame, now);
    if (fired) trackNudgeShown(evaluation.decision, frame, threshold, now);

    publishTick(frame, held, fired ? std::optional<NudgeDecision>(evaluation.decision) : std::nullopt);
    // Persisted on every inferred frame that has a calibration, with false passed as the first
    // argument.
    persist(false, now);
}

PostureFrame MonitoringPipeline::Engine::deriveFrame(const ModelOutput& o, bool present) {
    const bool windowFull = o.framesInWindow >= ModelOutput::fullWindowFrames;
    // Absence is checked first. A full window reports briefAbsence and an unfilled one reports
    // ringUnderfilled, both with confidence 0.
    if (!present)
        return unknownFrame(windowFull ? UnknownReason::briefAbsence : UnknownReason::ringUnderfilled, 0, false,
                            o.timestamp);
    const double c = fuseConfidence(o.teacherUncertainty, true, o.framesInWindow);
    if (!windowFull) return unknownFrame(UnknownReason::ringUnderfilled, c, true, o.timestamp);
    // An angle that is not a finite number gives no frame, and leaves the smoothing as it was.
    if (c < Tuning::confidenceGate || !o.frameAnglesFinite())
        return unknownFrame(UnknownReason::lowConfidence, c, true, o.timestamp);
    EMAState smoothed = nextEMA(ema, o.neckForwardDeg, o.timestamp, tuning.emaHalfLifeS);
    // When the EMA yields no value, the stored EMA is left unchanged.
    if (!smoothed.value) return unknownFrame(UnknownReason::lowConfidence, c, true, o.timestamp);
    ema = smoothed;

    // Tilt is measured relative to the calibrated baseline and clamped to 0..60. For example,
    // smoothed 25 with baseline 10 gives 15, and smoothed 8 gives 0. std::clamp passes NaN
    // through, hence the check below.
    double tiltDeg = std::clamp(*smoothed.value - calibration->baselineNfDeg, 0.0, 60.0);
    if (std::isnan(tiltDeg)) tiltDeg = 0;
    const double loadKg = kgForTilt(tiltDeg);
    std::optional<LeanDirection> lean;
    // A lean is set only when the roll reference is ok and the magnitude reaches leanMinDeg.
    // Positive roll means right.
    if (o.rollReference == ReferenceStatus::ok && std::abs(o.htRollDeg) >= Tuning::leanMinDeg)
        lean = o.htRollDeg > 0 ? LeanDirection::right : LeanDirection::left;
    return PostureFrame{DerivedFrame{.tiltDeg = tiltDeg,
                                     .loadKg = loadKg,
                                     .zone = zoneForKg(loadKg),
                                     .htPitchDeg = o.htPitchDeg,
                                     .htYaw = GatedAngle::gate(o.rotationReference, o.htYawDeg),
                                     .htRoll = GatedAngle::gate(o.rollReference, o.htRollDeg),
                                     .shoulderElev = o.shoulderElev,
                                     .patterns = DetectedPatterns{.forwardHead = tiltDeg >= Tuning::forwardHeadMinDeg,
                                                                  .lean = lean,
                                                                  .shoulderTilt = o.shoulderElev >= Tuning::shoulderTiltMin},
                                     .confidence = c,
                                     .presence = true,
                                     .timestamp = o.timestamp}};
}

// A personal threshold from tuning wins, then the calibration's, then the floor. The result is
// raised by sensitivityBoostPct percent.
double MonitoringPipeline::Engine::heavyThresholdKg() const {
    double base = tuning.personalThresholdKg ? *tuning.personalThresholdKg
                  : calibration              ? calibration->personalThresholdKg()
                                             : CalibrationProfile::thresholdFloorKg;
    return base * (1 + nudgeLedger.sensitivityBoostPct / 100);
}

// Records an "unloaded" outcome when an active nudge is followed, within autoUnloadWithinS of
// being shown, by a known frame in the good zone. Only a positive drop sets the flash, counts an
// unload and refreshes the ledger's fatigue.
void MonitoringPipeline::Engine::autoUnload(const PostureFrame& frame, Instant now) {
    if (!nudgeLedger.active) return;
    const DerivedFrame* known = frame.known();
    if (!known || known->zone != Zone::good) return;
    if (secondsBetween(nudgeLedger.active->shownAt, now) > autoUnloadWithinS) return;
    RecordedOutcome recorded = ostrel::recordNudgeOutcome(nudgeLedger, NudgeOutcome::unloaded, frame, now);
    nudgeLedger = std::move(recorded.ledger);
    if (!recorded.metrics) return;
    trackNudgeAction(NudgeOutcome::unloaded, *recorded.metrics, now);
    if (recorded.metrics->droppedKg && *recorded.metrics->droppedKg > 0) {
        pendingUnloadFlash = *recorded.metrics->droppedKg;
        ++ledger.unloads;
        ledger.fatigue = fatigue;
    }
}

void MonitoringPipeline::Engine::trackNudgeShown(const NudgeDecision& decision, const PostureFrame& frame,
                                                 double thresholdKg, Instant now) {
    if (!analytics) return;
    const auto* l3 = std::get_if<NudgeDecision::L3>(&decision.value);
    // This is called only for a decision other than None. Anything that is not L3 is read as L2,
    // and std::get throws bad_variant_access if the decision holds neither.
    const NudgeKind& kind = l3 ? l3->kind : std::get<NudgeDecision::L2>(decision.value).kind;
    const DerivedFrame* known = frame.known();
    analytics->track(
        NudgeShownPayload{.level = std::string(rawValue(l3 ? NudgeLevel::l3 : NudgeLevel::l2)),
                          .kind = std::string(kindName(kind)),
                          .kg = known ? std::optional<double>(known->loadKg) : std::nullopt,
                          .fatigue = checkedRound<std::int64_t>(fatigue.fatigue).value_or(0),
                          .gateState = std::string(rawValue(nudgeLedger.gateState)),
                          .baselineSource = std::string(rawValue(calibration->source)),
                          .thresholdKg = thresholdKg},
        now);
}

void MonitoringPipeline::Engine::trackNudgeAction(NudgeOutcome outcome, const NudgeActionMetrics& metrics,
                                                  Instant at) {
    // Without an analytics sink, actions go untracked.
    if (!analytics) return;
    analytics->track(NudgeActionPayload{.action = std::string(rawValue(outcome)),
                                        .secondsToAction = metrics.secondsToAction,
                                        .kgAtAction = metrics.kgAtAction,
                                        .droppedKg = metrics.droppedKg},
                     at);
}

}  // namespace ostrel
