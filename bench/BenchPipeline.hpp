#pragma once
// What the pipeline benchmarks share: a hand-fed frame source, a temporary folder and a pipeline over
// real stores in it with an explicit calibration profile, a fake clock and a manual executor.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "Engine/AlwaysPresentSampler.hpp"
#include "Engine/MonitoringPipeline.hpp"
#include "Foundation/Calendar.hpp"
#include "Foundation/Clock.hpp"
#include "Foundation/Executor.hpp"
#include "Store/CalibrationStore.hpp"
#include "Store/DayStore.hpp"

namespace ostrel::bench {

// A frame source the benchmark feeds by hand.
class HandFedCamera final : public CaptureDevice {
public:
    Result<Unit, CameraError> start(const std::optional<std::string>&) override { return Unit{}; }
    void stop() override {}
    FrameQueue& frames() override { return frames_; }

private:
    FrameQueue frames_ = FrameQueue::unbounded();
};

inline std::filesystem::path makeTempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ostrel-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

// A calibration store in `folder` holding an explicit profile taken at `at`, so the pipeline runs
// its full frame step from the first frame.
inline std::shared_ptr<CalibrationStore> calibratedStore(const std::filesystem::path& folder, Instant at,
                                                         double baselineNfDeg, double baselineTorsoPitchDeg) {
    auto store = std::make_shared<CalibrationStore>(folder / "calibration.json");
    (void)store->save(CalibrationProfile{.source = BaselineSource::explicit_,
                                         .baselineNfDeg = baselineNfDeg,
                                         .baselineTorsoPitchDeg = baselineTorsoPitchDeg,
                                         .slouch = std::nullopt,
                                         .calibratedAt = at,
                                         .cameraID = "default"});
    return store;
}

// The clock, calendar, executor and camera of a benchmarked pipeline, with stores in `folder`.
struct PipelineBed {
    explicit PipelineBed(const std::filesystem::path& folder, double baselineNfDeg, double baselineTorsoPitchDeg)
        : folder(folder),
          calibrationStore(calibratedStore(folder, clock.now(), baselineNfDeg, baselineTorsoPitchDeg)) {}

    MonitoringPipeline::Dependencies dependencies(std::shared_ptr<PostureModelRuntime> runtime) {
        return MonitoringPipeline::Dependencies{
            .runtime = std::move(runtime),
            .camera = camera,
            .presence = std::make_shared<AlwaysPresentSampler>(),
            .dayStore = std::make_shared<DayStore>(folder / "days", *calibrationStore),
            .calibrationStore = calibrationStore,
            .autoPool = std::make_shared<AutoPoolStore>(folder / "auto-baseline-pool.json"),
            .analytics = nullptr,
            .clock = &clock,
            .calendar = &calendar,
            .executor = &executor};
    }
    DayKey today() const { return DayKey::of(clock.now(), calendar); }

    std::filesystem::path folder;
    FakeClock clock{instantFromUnixSeconds(1'772'442'000)};
    FixedOffsetCalendar calendar{0};
    ManualExecutor executor{clock};
    std::shared_ptr<HandFedCamera> camera = std::make_shared<HandFedCamera>();
    std::shared_ptr<CalibrationStore> calibrationStore;
};

}  // namespace ostrel::bench
