/*
 * Stands in for the posture engine: it holds one latest update, starting from the coordinator's
 * initial update, and tells each registered observer whose context object is still alive whenever
 * the test publishes a new one. Calibration and slouch requests are queued as their completion
 * callbacks, and nothing happens until the test answers them. Answers go to the oldest waiting
 * request first, as a failure when one is given and otherwise as a default profile or sample. Each
 * answer call needs at least one request of its kind waiting.
 */
#pragma once
#include <QObject>
#include <QPointer>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

#include "App/PostureCoordinator.hpp"
#include "App/PostureGateway.hpp"

namespace ostrel::test {

// An engine that answers the holds when the test says, and publishes the updates the test gives it.
class ScriptedGateway final : public PostureGateway {
public:
    ScriptedGateway() : latest_(PostureCoordinator::initialUpdate(DayKey{}, "device-1")) {}

    const EngineUpdate& latest() const override { return latest_; }
    QMetaObject::Connection observeLatest(QObject* context, std::function<void()> changed) override {
        observers_.push_back({QPointer<QObject>(context), std::move(changed)});
        // The empty connection links nothing, so an observer is never removed; once its context
        // object is destroyed the QPointer turns null and publish skips it.
        return {};
    }
    void runCalibration(MonitoringPipeline::CalibrationDone done) override { calibrations.push_back(std::move(done)); }
    void captureSlouch(MonitoringPipeline::SlouchDone done) override { slouches.push_back(std::move(done)); }

    void publish(EngineUpdate update) {
        // Stored before any observer runs, so an observer that reads latest() sees the new update.
        latest_ = std::move(update);
        for (auto& [context, changed] : observers_)
            if (context) changed();
    }
    EngineUpdate update() const { return latest_; }

    // Answers the oldest waiting calibration.
    void answerCalibration(std::optional<CalibrationFailure> failure = std::nullopt) {
        // Taken off the queue before it is called, so a callback that at once asks for another
        // calibration joins the queue behind whatever else is still waiting.
        auto done = std::move(calibrations.front());
        calibrations.pop_front();
        if (failure) {
            done(ostrel::failure(*failure));
        } else {
            done(CalibrationProfile{});
        }
    }
    void answerSlouch(std::optional<CalibrationFailure> failure = std::nullopt) {
        // Same order as for calibrations: removed first, then answered.
        auto done = std::move(slouches.front());
        slouches.pop_front();
        if (failure) {
            done(ostrel::failure(*failure));
        } else {
            done(SlouchSample{});
        }
    }

    std::deque<MonitoringPipeline::CalibrationDone> calibrations;
    std::deque<MonitoringPipeline::SlouchDone> slouches;

private:
    EngineUpdate latest_;
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> observers_;
};

}  // namespace ostrel::test
