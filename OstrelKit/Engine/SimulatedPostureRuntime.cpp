#include "Engine/SimulatedPostureRuntime.hpp"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "Domain/LoadModel.hpp"
#include "Foundation/Numbers.hpp"
#include "Foundation/Result.hpp"

namespace ostrel {

namespace {

// What the scenario says about the person at one moment: a forward tilt, or nobody at the desk.
struct Pose {
    std::optional<double> tiltDeg;  // absent = away
};

// Scores of the three reference classes (unavailable, lowConfidence, ok).
struct ReferenceScores {
    float unavailable, lowConfidence, ok;
};

// For the first 8 s of every two minutes the yaw and roll blocks have no reference.
constexpr double referenceCycleS = 120;
constexpr double referenceGapS = 8;
constexpr ReferenceScores gapScores{3.0f, -5.1f, 0.3f};
constexpr ReferenceScores validScores{-4.0f, -1.0f, 3.0f};

}  // namespace

const std::array<std::optional<double>, SimulatedPostureRuntime::afternoonEntries>&
SimulatedPostureRuntime::typicalAfternoonKg() {
    static const auto curve = [] {
        std::array<std::optional<double>, afternoonEntries> kg{};
        std::size_t n = 0;
        // `count` entries of f(k), k counting from 0 within the segment.
        auto segment = [&](int count, auto f) {
            for (int k = 0; k < count; ++k) kg[n++] = f(static_cast<double>(k));
        };
        auto listed = [&](std::initializer_list<double> values) {
            for (double v : values) kg[n++] = v;
        };
        segment(10, [](double k) {
            double t = k / 9;
            return 5.6 + 2 * t + 0.6 * std::sin(9 * t);
        });
        segment(14, [](double k) {
            double t = k / 13;
            return 8 + 6 * t + 1.2 * std::sin(7 * t);
        });
        listed({13.0, 11.8, 10.6, 9.4, 8.2, 7.0});
        segment(12, [](double k) {
            double t = k / 11;
            return 7.5 + 7 * t + std::sin(8 * t);
        });
        n += 9;  // 45 minutes away from the desk
        segment(8, [](double k) { return 6 + 5 * k / 7; });
        segment(9, [](double k) { return 11 + 1.325 * k; });
        listed({21.2, 18.92, 16.64, 14.36, 12.08, 9.8});
        segment(12, [](double k) {
            double t = k / 11;
            return 10 + 5.2 * t + 1.1 * std::sin(6 * t);
        });
        return kg;
    }();
    return curve;
}

void SimulatedPostureRuntime::apply(SimScenario scenario) {
    scenario_ = std::move(scenario);
    scenarioStart_.reset();
}

void SimulatedPostureRuntime::reset() {
    framesInWindow_ = 0;
}

int SimulatedPostureRuntime::push(const ModelInputFrame& frame) {
    if (!scenarioStart_) scenarioStart_ = frame.capturedAt;
    lastFrameAt_ = frame.capturedAt;
    framesInWindow_ = std::min(framesInWindow_ + 1, windowLength);
    return framesInWindow_;
}

InferenceStep SimulatedPostureRuntime::infer() {
    if (framesInWindow_ < windowLength || !lastFrameAt_ || !scenarioStart_)
        return {InferenceStep::Warming{framesInWindow_}};
    // A wall clock set back between two frames gives a negative span; the curve starts at 0.
    double elapsedS = std::max(0.0, secondsBetween(*scenarioStart_, *lastFrameAt_));
    if (auto output = makeOutput(elapsedS, *lastFrameAt_)) return {InferenceStep::Output{*output}};
    return {InferenceStep::Failed{OstError::modelSimEncode()}};
}

std::optional<ModelOutput> SimulatedPostureRuntime::makeOutput(double e, Instant at) const {
    Pose pose =
        std::visit(overloaded{
                       [](const SimScenario::Manual& manual) { return Pose{manual.tiltDeg}; },
                       [&](const SimScenario::LightMorning&) {
                           return Pose{std::max(0.0, 3 + 3 * std::sin(e / 240) + 1.5 * std::sin(e / 37))};
                       },
                       [&](const SimScenario::TypicalAfternoon&) {
                           auto period = checkedTrunc<std::int64_t>(e / afternoonStepS).value_or(0);
                           const auto& entry = typicalAfternoonKg()[static_cast<std::size_t>(
                               period % static_cast<std::int64_t>(afternoonEntries))];
                           return entry ? Pose{tiltForKg(*entry)} : Pose{std::nullopt};
                       },
                       [&](const SimScenario::MaxedOut&) { return Pose{tiltForKg(22 + 1.5 * std::sin(e / 53))}; },
                   },
                   scenario_.value);

    double neckForward = 8.0;
    double headToTorsoPitch = 1.8;
    double uncertainty = 0.95;
    if (pose.tiltDeg) {
        neckForward = std::clamp(*pose.tiltDeg + 6, 0.0, 60.0);
        headToTorsoPitch = 0.9 * *pose.tiltDeg;
        uncertainty = 0.1 + 0.05 * std::sin(e / 13);
    }
    const ReferenceScores& ref = std::fmod(e, referenceCycleS) < referenceGapS ? gapScores : validScores;
    double torsoPitch = -12 + 1.5 * std::sin(e / 89);

    std::array<double, ModelOutput::slotCount> values{
        torsoPitch + headToTorsoPitch,   // head pitch
        2 + 4 * std::sin(e / 71),        // head yaw
        1 + 2.5 * std::sin(e / 101),     // head roll
        torsoPitch,                      // torso pitch
        2 * std::sin(e / 67),            // torso yaw proxy
        1.2 * std::sin(e / 83),          // torso roll proxy
        neckForward,                     // neck forward
        2 + 1.5 * std::sin(e / 97),      // shoulder elevation
        headToTorsoPitch,                // head-tracking pitch
        4 * std::sin(e / 71),            // head-tracking yaw
        2.5 * std::sin(e / 101),         // head-tracking roll
        0.05 + 0.01 * std::sin(e / 29),  // tracking quality
        uncertainty,                     // teacher uncertainty
        ref.unavailable,
        ref.lowConfidence,
        ref.ok,  // rotation reference
        ref.unavailable,
        ref.lowConfidence,
        ref.ok,  // roll reference
        static_cast<double>(framesInWindow_),
    };
    std::array<float, ModelOutput::slotCount> slots{};
    std::transform(values.begin(), values.end(), slots.begin(), [](double v) { return static_cast<float>(v); });
    return ModelOutput::fromSlots(slots, at);
}

}  // namespace ostrel
