// The application's commands besides frames and run events: nudge settings, tuning, nudge gates and answers.
#include <utility>

#include "Engine/MonitoringPipelineEngine.hpp"

namespace ostrel {

// Settings and quiet hours are copied into the job and applied in posting order.
void MonitoringPipeline::apply(NudgeSettingsSnapshot settings, std::optional<QuietHours> quietHours) {
    post([settings, quietHours](Engine& e) { e.applyNudgeSettings(settings, quietHours); });
}

void MonitoringPipeline::currentTuning(std::function<void(Tuning)> done) {
    // Reports the tuning as of when the job runs, so any patch posted earlier is already in it.
    post([done = std::move(done)](Engine& e) { done(e.tuning); });
}

void MonitoringPipeline::applyFocus(bool active) {
    // Set inside a job because engine state is touched only by executor jobs; frame steps that run
    // later see the new value.
    post([active](Engine& e) { e.focusActive = active; });
}

void MonitoringPipeline::setContextMismatchActive(bool active) {
    post([active](Engine& e) { e.contextMismatchActive = active; });
}

// `done` runs after the outcome is booked and the update is published.
void MonitoringPipeline::recordNudgeOutcome(NudgeOutcome outcome, std::function<void()> done) {
    post([outcome, done = std::move(done)](Engine& e) {
        e.recordNudgeOutcome(outcome);
        if (done) done();
    });
}

void MonitoringPipeline::apply(TuningPatch patch, std::function<void(Result<Tuning, TuningError>)> done) {
    post([patch = std::move(patch), done = std::move(done)](Engine& e) {
        auto result = e.applyPatch(patch);
        if (done) done(std::move(result));
    });
}

void MonitoringPipeline::Engine::applyNudgeSettings(const NudgeSettingsSnapshot& settings,
                                                    const std::optional<QuietHours>& hours) {
    // The first switch-on since start stamps the opt-in; later switches leave it.
    if (settings.enabled && !nudgeSettings.enabled && !nudgeLedger.optInAt) nudgeLedger.optInAt = clock.now();
    nudgeSettings = settings;
    quietHours = hours;
}

void MonitoringPipeline::Engine::recordNudgeOutcome(NudgeOutcome outcome) {
    RecordedOutcome recorded = ostrel::recordNudgeOutcome(nudgeLedger, outcome, lastPublishedFrame, clock.now());
    nudgeLedger = std::move(recorded.ledger);
    // Analytics, and for `unloaded` the unload count and a fatigue snapshot in today's ledger,
    // happen only when the domain call returns metrics.
    if (recorded.metrics) {
        trackNudgeAction(outcome, *recorded.metrics, clock.now());
        if (outcome == NudgeOutcome::unloaded) {
            ++ledger.unloads;
            ledger.fatigue = fatigue;
        }
    }
    // Republishes the last frame with no nudge decision; the held frame falls back to that frame.
    publish(lastPublishedFrame, std::nullopt, std::nullopt);
}

Result<Tuning, TuningError> MonitoringPipeline::Engine::applyPatch(const TuningPatch& patch) {
    auto result = applyTuningPatch(tuning, patch);
    // A refused patch leaves the tuning untouched; the result is returned either way.
    if (result.ok()) tuning = result.value();
    return result;
}

}  // namespace ostrel
