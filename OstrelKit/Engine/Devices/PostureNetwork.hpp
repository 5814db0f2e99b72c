#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <opencv2/core/mat.hpp>

#include "Foundation/Result.hpp"

namespace ostrel {

// Where a network may run: every unit OpenCV offers (its default backend, with the OpenCL target
// when the machine has OpenCL), or the CPU alone.
enum class ComputeUnits { all, cpuOnly };

// One loaded posture network. The input is "frames" [1, 16, 3, 288, 384] of 32-bit floats; the
// output that matters is "slots".
class PostureNetwork {
public:
    virtual ~PostureNetwork() = default;
    // Runs the network. On success, the values of the output "slots" in element order, or nothing
    // when the network has no such output; on failure, the failure's description.
    virtual Result<std::optional<std::vector<float>>, std::string> predict(const cv::Mat& frames) = 0;
};

// Creates networks from the bytes of ONNX files; the seam through which tests stand in for OpenCV. The files are
// read by the callers through the file seam, which refuses a FIFO or a device in a file's place: OpenCV would open
// whatever it is given and wait on a FIFO for good.
class PostureNetworkFactory {
public:
    virtual ~PostureNetworkFactory() = default;
    // Loads the network held by `onnx` (a whole ONNX file) for `units`; the failure's description when it cannot.
    virtual Result<std::unique_ptr<PostureNetwork>, std::string> load(std::string_view onnx, ComputeUnits units) = 0;

    // OpenCV DNN over ONNX.
    static PostureNetworkFactory& opencv();
};

// The shape of the network's input and the names of its two features.
struct PostureNetworkShape {
    static constexpr int frames = 16;
    static constexpr int planes = 3;
    static constexpr int height = 288;
    static constexpr int width = 384;
    static constexpr std::size_t frameFloats = std::size_t{planes} * height * width;  // 331,776
    static constexpr const char* inputName = "frames";
    static constexpr const char* outputName = "slots";

    // A zero-filled input tensor of the network's shape.
    static cv::Mat makeInput();
    // An input tensor over `frames` consecutive planar frames at `window`, without a copy.
    static cv::Mat viewOf(float* window);
};

}  // namespace ostrel
