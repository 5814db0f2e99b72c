#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include <opencv2/core/mat.hpp>

#include "Engine/Devices/PostureNetwork.hpp"
#include "Engine/PostureModelRuntime.hpp"

namespace ostrel {

// Runs the posture network (OpenCV DNN over ONNX) over a sliding window of the last 16 frames and
// decodes its 20 slots into a ModelOutput. Each pushed frame is converted once into a planar slot
// (red, green, blue planes of bytes / 255) of a ring of 32 slots, and stands in it twice, at slot i
// and i + 16: any 16 consecutive slots then hold a window oldest first, and the input tensor of an
// inference is a view of them, with no copy. Called from the engine executor only.
class OnnxPostureRuntime final : public PostureModelRuntime {
public:
    // Loads `<compiledModel>/model.onnx` with all compute units and allocates the window. Loading
    // only: the trial prediction belongs to compile(). Throws ModelCompileError when the file cannot
    // be read (a FIFO or a device there is refused at once) or the network cannot be loaded.
    explicit OnnxPostureRuntime(const std::filesystem::path& compiledModel,
                                PostureNetworkFactory& factory = PostureNetworkFactory::opencv());

    // Compiles the model package (a folder holding model.onnx) into `cacheDir`, as
    // "<package name>-<16 hex digits of the SHA-256 of its model.onnx>.mlmodelc", and returns that
    // folder. An entry already there is returned as it is: the name identifies the content. Throws
    // ModelFileError (reading the package), ModelCacheWriteError (writing into the cache) or
    // ModelCompileError.
    static std::filesystem::path compile(const std::filesystem::path& package, const std::filesystem::path& cacheDir,
                                         PostureNetworkFactory& factory = PostureNetworkFactory::opencv());

    int abiVersion() const override { return 1; }
    void reset() override;
    // Frames other than 384 x 288 with 331,776 bytes are refused: the window stays as it was and
    // its current count is returned.
    int push(const ModelInputFrame& frame) override;
    InferenceStep infer() override;

    // Whether the one CPU-only retry has been made.
    bool retriedCPUOnly() const { return retriedCPUOnly_; }

private:
    // The network in the model file for `units`, its file read through the file seam each time; the failure's
    // description, naming the file, when it cannot be read or loaded.
    Result<std::unique_ptr<PostureNetwork>, std::string> loadNetwork(ComputeUnits units);
    InferenceStep decode(const std::optional<std::vector<float>>& slots) const;
    float* slot(int index);

    PostureNetworkFactory& factory_;
    std::filesystem::path modelFile_;
    std::unique_ptr<PostureNetwork> network_;
    bool retriedCPUOnly_ = false;
    std::vector<float> ring_;  // 2 x windowLength slots of PostureNetworkShape::frameFloats each
    int ringNext_ = 0;         // the slot of the next frame, 0...windowLength - 1; with a full window, its oldest
    int framesInWindow_ = 0;
    std::optional<Instant> lastFrameAt_;
};

}  // namespace ostrel
