/*
 * Loads the posture network from a compiled model folder and runs it over a sliding window of
 * frames. compile() turns a package into a cache folder named by its content, which the
 * constructor then loads. push() converts each frame into a ring of planar float slots, and
 * infer() predicts once the window is full and decodes the output slots. After a failed
 * prediction, the network is reloaded once with CPU-only compute units, and that network replaces
 * it if it yields the expected slot count.
 */
#include "Engine/Devices/OnnxPostureRuntime.hpp"

#include <algorithm>
#include <cstring>

#include "Engine/Devices/ModelCache.hpp"
#include "Engine/Devices/OpenCVThreads.hpp"
#include "Foundation/Diagnose.hpp"

namespace ostrel {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t pixelsPerFrame = std::size_t{PostureNetworkShape::width} * PostureNetworkShape::height;

}  // namespace

OnnxPostureRuntime::OnnxPostureRuntime(const fs::path& compiledModel, PostureNetworkFactory& factory)
    : factory_(factory), modelFile_(compiledModel / ModelCache::modelFileName) {
    runOpenCVOnCallingThread();
    auto network = loadNetwork(ComputeUnits::all);
    if (!network) throw ModelCompileError(network.error());
    network_ = std::move(network).value();
    // The zeros are never predicted on: infer waits until framesInWindow_ reaches windowLength.
    ring_.assign(std::size_t{2 * windowLength} * PostureNetworkShape::frameFloats, 0.0f);
}

Result<std::unique_ptr<PostureNetwork>, std::string> OnnxPostureRuntime::loadNetwork(ComputeUnits units) {
    auto onnx = FileSystem::real().readFile(modelFile_, ReadLimit::unbounded);
    if (!onnx) return failure(onnx.error().message);
    auto network = factory_.load(onnx.value(), units);
    if (!network) return failure("cannot load " + modelFile_.string() + ": " + network.error());
    return std::move(network).value();
}

fs::path OnnxPostureRuntime::compile(const fs::path& package, const fs::path& cacheDir,
                                     PostureNetworkFactory& factory) {
    const std::string model = ModelCache::readWhole(package / ModelCache::modelFileName);
    // Both "in/Posture.pkg/" and "in/Posture.pkg" give the name "Posture".
    const std::string name =
        package.filename().empty() ? package.parent_path().stem().string() : package.stem().string();
    const fs::path destination =
        cacheDir / (name + "-" + ModelCache::shortHex(ModelCache::sha256(model)) + ModelCache::compiledExtension);
    // Cleared on every compile, even when the entry exists and no build follows.
    ModelCache::removeLeftovers(cacheDir);
    if (FileSystem::real().exists(destination)) return destination;
    // Created only when a build is needed; a failure here is thrown with makingCache set.
    ModelCache::createCacheFolder(cacheDir);
    ModelCache::compileInto(package, destination, factory);
    return destination;
}

float* OnnxPostureRuntime::slot(int index) {
    return ring_.data() + static_cast<std::size_t>(index) * PostureNetworkShape::frameFloats;
}

void OnnxPostureRuntime::reset() {
    framesInWindow_ = 0;
    ringNext_ = 0;
}

int OnnxPostureRuntime::push(const ModelInputFrame& frame) {
    const FrameBuffer& image = frame.rgb;
    // A frame of the wrong size leaves the ring, the count and lastFrameAt_ unchanged.
    if (image.width != PostureNetworkShape::width || image.height != PostureNetworkShape::height ||
        image.rgb.size() != pixelsPerFrame * 3) {
        return framesInWindow_;
    }
    float* red = slot(ringNext_);
    float* green = red + pixelsPerFrame;
    float* blue = green + pixelsPerFrame;
    const std::uint8_t* rgb = image.rgb.data();
    // Splits interleaved bytes into three planes scaled to 0...1: a pixel (255, 128, 0) gives 1.0,
    // about 0.502 and 0.0.
    for (std::size_t p = 0; p < pixelsPerFrame; ++p) {
        red[p] = static_cast<float>(rgb[3 * p]) / 255.0f;
        green[p] = static_cast<float>(rgb[3 * p + 1]) / 255.0f;
        blue[p] = static_cast<float>(rgb[3 * p + 2]) / 255.0f;
    }
    // Copies the slot just written into its mirror, so a window starting at any ringNext_ is
    // contiguous.
    std::memcpy(slot(ringNext_ + windowLength), red, PostureNetworkShape::frameFloats * sizeof(float));
    // With windowLength 16, ringNext_ wraps to 0 after the 16th frame, and slot 0 then holds the
    // oldest frame.
    ringNext_ = (ringNext_ + 1) % windowLength;
    framesInWindow_ = std::min(framesInWindow_ + 1, windowLength);
    lastFrameAt_ = frame.capturedAt;
    return framesInWindow_;
}

InferenceStep OnnxPostureRuntime::decode(const std::optional<std::vector<float>>& slots) const {
    if (slots) {
        // lastFrameAt_ is always set here, since infer returns Warming without it.
        if (auto output = ModelOutput::fromSlots(*slots, *lastFrameAt_)) return {InferenceStep::Output{*output}};
    }
    return {InferenceStep::Failed{OstError::modelOutputShape()}};
}

InferenceStep OnnxPostureRuntime::infer() {
    if (framesInWindow_ < windowLength || !lastFrameAt_) return {InferenceStep::Warming{framesInWindow_}};

    // Oldest first: ringNext_ holds the oldest frame once the window is full, and the newest stands
    // windowLength - 1 slots after it.
    const cv::Mat input = PostureNetworkShape::viewOf(slot(ringNext_));
    auto prediction = network_->predict(input);
    if (prediction) return decode(prediction.value());

    // Once this flag is set, every later failure goes straight to Failed, even for a CPU-only
    // network that replaced the first.
    if (!retriedCPUOnly_) {
        // One retry in the life of the runtime, whatever its outcome.
        retriedCPUOnly_ = true;
        if (auto cpuOnly = loadNetwork(ComputeUnits::cpuOnly)) {
            auto retried = cpuOnly.value()->predict(input);
            // Any other outcome keeps the original network, and this call reports the first
            // prediction's failure.
            if (retried && retried.value() && retried.value()->size() == ModelOutput::slotCount) {
                network_ = std::move(cpuOnly).value();
                diagnose("OSTREL_MODEL", "cpuOnly fallback engaged");
                return decode(retried.value());
            }
        }
    }
    diagnoseOnce("OSTREL_MODEL predict failed", "OSTREL_MODEL", "predict failed " + prediction.error());
    return {InferenceStep::Failed{OstError::modelPredictFailed()}};
}

}  // namespace ostrel
