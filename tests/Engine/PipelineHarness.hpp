#pragma once
// A monitoring pipeline over the simulated ticker, sampler and runtime, with real stores in a
// temporary folder, a fake clock, a fixed calendar and a manual executor: every scenario is
// deterministic and runs as fast as the machine allows.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Analytics/Analytics.hpp"
#include "Domain/Calibration.hpp"
#include "Engine/AlwaysPresentSampler.hpp"
#include "Engine/MonitoringPipeline.hpp"
#include "Engine/SimulatedFrameTicker.hpp"
#include "Engine/SimulatedPostureRuntime.hpp"
#include "Foundation/Calendar.hpp"
#include "Foundation/Clock.hpp"
#include "Foundation/Executor.hpp"
#include "Foundation/Uuid.hpp"
#include "Store/CalibrationStore.hpp"
#include "Store/DayStore.hpp"
#include "TempDir.hpp"

namespace ostrel::test {

// Keeps every event it is sent.
class RecordingSink final : public AnalyticsSink {
public:
    void send(const AnalyticsEvent& event) override { events.push_back(event); }
    void flush() override {}
    std::vector<AnalyticsEvent> events;
};

// Passes every call on to a runtime and notes the capture time of every frame pushed.
class RecordingRuntime final : public PostureModelRuntime {
public:
    explicit RecordingRuntime(std::shared_ptr<PostureModelRuntime> inner) : inner_(std::move(inner)) {}
    int abiVersion() const override { return inner_->abiVersion(); }
    void reset() override {
        ++resets;
        inner_->reset();
    }
    int push(const ModelInputFrame& frame) override {
        pushedAt.push_back(frame.capturedAt);
        return inner_->push(frame);
    }
    InferenceStep infer() override {
        ++inferences;
        return inner_->infer();
    }
    std::vector<Instant> pushedAt;
    int resets = 0;
    int inferences = 0;

private:
    std::shared_ptr<PostureModelRuntime> inner_;
};

// A runtime whose outputs the test writes: `shape` with the frame count and time filled in, once the
// window is full. By default a confident output with a neck angle of 10 degrees.
class ScriptedRuntime final : public PostureModelRuntime {
public:
    ScriptedRuntime() {
        shape.neckForwardDeg = 10;
        shape.teacherUncertainty = 0.1;
        shape.rotationReference = ReferenceStatus::ok;
        shape.rollReference = ReferenceStatus::ok;
    }
    int abiVersion() const override { return 1; }
    void reset() override { framesInWindow = 0; }
    int push(const ModelInputFrame& frame) override {
        framesInWindow = std::min(framesInWindow + 1, windowLength);
        lastAt = frame.capturedAt;
        return framesInWindow;
    }
    InferenceStep infer() override {
        if (framesInWindow < windowLength) return {InferenceStep::Warming{framesInWindow}};
        ModelOutput out = shape;
        out.framesInWindow = reportedFramesInWindow.value_or(framesInWindow);
        out.timestamp = lastAt;
        return {InferenceStep::Output{out}};
    }
    ModelOutput shape;
    std::optional<int> reportedFramesInWindow;  // a frame count to report instead of the real one
    int framesInWindow = 0;
    Instant lastAt{};
};

// A presence sampler that samples every frame and sees whatever the test says.
class SteeredSampler final : public PresenceSampling {
public:
    std::optional<PresenceSample> sample(const ModelInputFrame& frame) override {
        return PresenceSample{
            .present = present, .kind = PresenceDetectorKind::face, .confidence = 0.9, .sampledAt = frame.capturedAt};
    }
    bool present = true;
};

// A frame source that delivers exactly the frames the test hands it.
class HandFedCamera final : public CaptureDevice {
public:
    Result<Unit, CameraError> start(const std::optional<std::string>&) override { return Unit{}; }
    void stop() override {}
    FrameQueue& frames() override { return frames_; }
    void deliver(Instant capturedAt) { frames_.push(ModelInputFrame{FrameBuffer{384, 288, {}}, capturedAt}); }

private:
    FrameQueue frames_ = FrameQueue::unbounded();
};

inline SimScenario manualTilt(double tiltDeg) { return SimScenario{SimScenario::Manual{tiltDeg}}; }

// The simulated runtime gives a neck-forward angle of tilt + 6 degrees: with this baseline the tilt
// measured by the pipeline equals the scenario's tilt.
constexpr double simBaselineNfDeg = 6;

struct PipelineHarness {
    // 2026-03-02T09:00:00Z, a Monday morning.
    static constexpr double startUnixS = 1'772'442'000;

    explicit PipelineHarness(SimScenario scenario = manualTilt(5), int utcOffsetS = 0)
        : calendar(utcOffsetS) {
        sim->apply(std::move(scenario));
    }

    TempDir dir;
    FakeClock clock{instantFromUnixSeconds(startUnixS)};
    FixedOffsetCalendar calendar;
    ManualExecutor executor{clock};
    std::shared_ptr<SimulatedPostureRuntime> sim = std::make_shared<SimulatedPostureRuntime>();
    std::shared_ptr<RecordingRuntime> runtime = std::make_shared<RecordingRuntime>(sim);
    std::shared_ptr<SimulatedFrameTicker> ticker = std::make_shared<SimulatedFrameTicker>(7, executor, clock);
    std::shared_ptr<CaptureDevice> camera = ticker;
    std::shared_ptr<PostureModelRuntime> modelRuntime = runtime;
    std::shared_ptr<PresenceSampling> presence = std::make_shared<AlwaysPresentSampler>();
    std::shared_ptr<CalibrationStore> calibrationStore =
        std::make_shared<CalibrationStore>(dir.path() / "calibration.json");
    std::shared_ptr<DayStore> dayStore = std::make_shared<DayStore>(dir.path() / "days", *calibrationStore);
    std::shared_ptr<AutoPoolStore> autoPool = std::make_shared<AutoPoolStore>(dir.path() / "auto-baseline-pool.json");
    std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
    std::shared_ptr<Analytics> analytics =
        std::make_shared<Analytics>(executor, sink, nullptr, false, Uuid::random());
    std::unique_ptr<MonitoringPipeline> pipeline;
    std::vector<EngineUpdate> seen;
    bool recordEveryUpdate = true;

    DayKey today() const { return DayKey::of(clock.now(), calendar); }

    MonitoringPipeline& build(Tuning tuning = Tuning::defaults()) {
        MonitoringPipeline::Dependencies d{.runtime = modelRuntime,
                                           .camera = camera,
                                           .presence = presence,
                                           .dayStore = dayStore,
                                           .calibrationStore = calibrationStore,
                                           .autoPool = autoPool,
                                           .analytics = analytics,
                                           .clock = &clock,
                                           .calendar = &calendar,
                                           .executor = &executor};
        pipeline = std::make_unique<MonitoringPipeline>(d, std::move(tuning), "device-1", today());
        pipeline->updates().setOnPublish([this] {
            if (!recordEveryUpdate) return;
            if (auto update = pipeline->updates().take()) seen.push_back(std::move(*update));
        });
        return *pipeline;
    }

    // An explicit profile whose baseline makes the simulated tilt the measured tilt.
    CalibrationProfile profile() const {
        return CalibrationProfile{.source = BaselineSource::explicit_,
                                  .baselineNfDeg = simBaselineNfDeg,
                                  .baselineTorsoPitchDeg = -12,
                                  .slouch = std::nullopt,
                                  .calibratedAt = clock.now(),
                                  .cameraID = "default"};
    }
    void storeProfile() { ASSERT_TRUE(calibrationStore->save(profile()).ok()); }

    // Builds, starts and lets the start-up run.
    MonitoringPipeline& started(Tuning tuning = Tuning::defaults()) {
        build(std::move(tuning));
        pipeline->start();
        executor.runUntilIdle();
        return *pipeline;
    }

    void run(double seconds) { executor.advance(seconds); }

    const EngineUpdate& last() const { return seen.back(); }
    std::optional<DayLedger> storedDay(DayKey key) {
        auto loaded = dayStore->load(key);
        return loaded.ok() ? loaded.value() : std::nullopt;
    }
};

}  // namespace ostrel::test
