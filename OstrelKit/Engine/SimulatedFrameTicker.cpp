#include "Engine/SimulatedFrameTicker.hpp"

#include <cmath>
#include <stdexcept>

#include <fmt/format.h>

#include "Foundation/Numbers.hpp"

namespace ostrel {

namespace {

double checkedFps(double fps) {
    if (!std::isfinite(fps) || fps <= 0)
        throw std::invalid_argument(
            fmt::format("simulated frame ticker: frames per second must be a finite positive number, got {}", fps));
    return fps;
}

// The tick interval in seconds, cut to whole nanoseconds. A rate so high that the interval is below
// one nanosecond would tick without the clock moving, and one so low that the interval exceeds
// maxIntervalNs would put the next tick beyond the clock's range: both are refused.
double tickIntervalS(double fps) {
    constexpr std::int64_t maxIntervalNs = 1'000'000'000'000'000'000;  // about 31.7 years
    auto nanos = checkedTrunc<std::int64_t>(1.0 / fps * 1e9);
    if (!nanos || *nanos < 1 || *nanos > maxIntervalNs)
        throw std::invalid_argument(
            fmt::format("simulated frame ticker: {} frames per second gives no usable tick interval", fps));
    return static_cast<double>(*nanos) / 1e9;
}

}  // namespace

SimulatedFrameTicker::SimulatedFrameTicker(double fps, Executor& executor, const Clock& clock, FrameBuffer picture)
    : fps_(checkedFps(fps)), core_(std::make_shared<Core>(tickIntervalS(fps_), executor, clock, std::move(picture))) {}

SimulatedFrameTicker::~SimulatedFrameTicker() {
    stop();
}

Result<Unit, CameraError> SimulatedFrameTicker::start(const std::optional<std::string>& /*cameraID*/) {
    if (isRunning()) return Unit{};
    std::uint64_t run = core_->run.fetch_add(1) + 1;
    core_->executor.post([core = core_, run] { tick(core, run); });
    return Unit{};
}

void SimulatedFrameTicker::stop() {
    if (!isRunning()) return;
    core_->run.fetch_add(1);
    if (std::uint64_t token = core_->timer.exchange(0)) core_->executor.cancel(token);
}

FrameQueue& SimulatedFrameTicker::frames() {
    return core_->frames;
}

bool SimulatedFrameTicker::isRunning() const {
    return core_->run.load() % 2 == 1;
}

void SimulatedFrameTicker::tick(const std::shared_ptr<Core>& core, std::uint64_t run) {
    if (core->run.load() != run) return;
    core->frames.push(ModelInputFrame{core->picture, core->clock.now()});
    std::uint64_t token = core->executor.postAfter(core->intervalS, [core, run] { tick(core, run); });
    core->timer.store(token);
}

}  // namespace ostrel
