#pragma once
#include <QCoreApplication>
#include <functional>
#include <initializer_list>
#include <optional>

#include "../../Engine/PipelineHarness.hpp"
#include "App/PostureCoordinator.hpp"
#include "Foundation/Executor.hpp"

namespace ostrel::test {

// A started pipeline from the engine's harness (simulated camera, real stores in a temporary folder) with a
// real coordinator in front of it. The engine's clock never moves: frames never run, commands and events do.
struct CoordinatedPipeline {
    // `storedProfile`: the engine starts with a calibration profile on disk. `prepare` may change the harness's
    // parts before the pipeline is built over them.
    explicit CoordinatedPipeline(bool storedProfile = false,
                                 const std::function<void(PipelineHarness&)>& prepare = {}) {
        if (storedProfile) harness.storeProfile();
        if (prepare) prepare(harness);
        harness.build();
        coordinator.emplace(*harness.pipeline, harness.today(), "device-1");
        harness.pipeline->start();
        settle();
    }

    // Engine jobs still queued would outlive the pipeline they belong to.
    ~CoordinatedPipeline() { harness.executor.runUntilIdle(); }

    // Runs the engine's queued jobs, `worker`'s as well when given, and the GUI thread's queued calls, back and
    // forth until neither side has anything left. One sendPostedEvents() leaves the calls posted while it runs
    // for the next one, so the GUI side counts as settled only after a few turns that start no job.
    void settle(ManualExecutor* worker = nullptr) { settle({worker}); }
    // The same with several executors of the application beside the engine's.
    void settle(std::initializer_list<ManualExecutor*> workers) {
        for (int quietTurns = 0; quietTurns < 4;) {
            QCoreApplication::sendPostedEvents();
            std::size_t ran = harness.executor.runUntilIdle();
            for (ManualExecutor* worker : workers)
                if (worker) ran += worker->runUntilIdle();
            quietTurns = ran == 0 ? quietTurns + 1 : 0;
        }
    }

    // An event that changes nothing: the engine publishes an update all the same.
    void publishUpdate() { harness.pipeline->submit(RunEvent{RunEvent::ScreenUnlocked{}}); }

    Tuning tuning() {
        std::optional<Tuning> seen;
        coordinator->currentTuning([&](Tuning t) { seen = std::move(t); });
        settle();
        return seen.value_or(Tuning::defaults());
    }

    PipelineHarness harness;
    std::optional<PostureCoordinator> coordinator;
};

}  // namespace ostrel::test
