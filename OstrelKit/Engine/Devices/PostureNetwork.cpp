/*
 * Wraps OpenCV's DNN module behind the PostureNetwork and PostureNetworkFactory interfaces. The
 * factory parses an ONNX file from memory, chooses OpenCV's own backend with an OpenCL or CPU
 * target, and returns an OpenCVNetwork that owns the cv::dnn::Net and runs it on each predict
 * call. Every cv::Exception raised while loading or running becomes a failure string, so none
 * leaves this file. The shape helpers build five-dimensional float tensors of [1, 16, 3, 288,
 * 384], either zero-filled or laid over a caller's buffer.
 */
#include "Engine/Devices/PostureNetwork.hpp"

#include <algorithm>
#include <mutex>

#include <opencv2/core/ocl.hpp>
#include <opencv2/core/utils/logger.hpp>
#include <opencv2/dnn.hpp>

#include "Engine/Devices/OpenCVError.hpp"

namespace ostrel {

namespace {

class OpenCVNetwork final : public PostureNetwork {
public:
    explicit OpenCVNetwork(cv::dnn::Net net) : net_(std::move(net)) {}

    Result<std::optional<std::vector<float>>, std::string> predict(const cv::Mat& frames) override {
        try {
            net_.setInput(frames, PostureNetworkShape::inputName);
            // Every unconnected output is run, not only "slots". This lets the output be looked up
            // by name, so a network without it gives an empty optional instead of an OpenCV error.
            std::vector<cv::String> names = net_.getUnconnectedOutLayersNames();
            std::vector<cv::Mat> outputs;
            net_.forward(outputs, names);
            auto found = std::find(names.begin(), names.end(), cv::String(PostureNetworkShape::outputName));
            if (found == names.end()) return std::optional<std::vector<float>>{};
            // forward fills outputs in the order of names, so the name's index is also its
            // tensor's index.
            const cv::Mat& slots = outputs[static_cast<std::size_t>(found - names.begin())];
            // The pointer read below assumes packed 32-bit floats. Any other depth, or a strided
            // tensor, counts as no usable output and is not converted.
            if (slots.depth() != CV_32F || !slots.isContinuous()) return std::optional<std::vector<float>>{};
            const float* values = slots.ptr<float>();
            // total() counts elements over all dimensions, so a [1, N] output becomes N floats in
            // row-major order.
            return std::optional<std::vector<float>>(std::vector<float>(values, values + slots.total()));
        } catch (const cv::Exception& e) {
            return failure(describeOpenCVError(e));
        }
    }

private:
    cv::dnn::Net net_;
};

class OpenCVNetworkFactory final : public PostureNetworkFactory {
public:
    Result<std::unique_ptr<PostureNetwork>, std::string> load(std::string_view onnx, ComputeUnits units) override {
        // OpenCV writes several lines of its own for every failed run; our callers report each
        // failure themselves, once, on one line.
        static std::once_flag quiet;
        // The log level applies to the whole process; call_once sets it on the first load only,
        // even when loads race on several threads.
        std::call_once(quiet, [] { cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT); });
        try {
            // Parses the network from the bytes in memory, so OpenCV opens no file here.
            cv::dnn::Net net = cv::dnn::readNetFromONNX(onnx.data(), onnx.size());
            if (net.empty()) return failure(std::string("the model file holds no network"));
            net.setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
            // OpenCL is requested only when all units are allowed and OpenCV finds OpenCL at load
            // time; otherwise, or with cpuOnly, the CPU target is used.
            bool openCL = units == ComputeUnits::all && cv::ocl::haveOpenCL();
            net.setPreferableTarget(openCL ? cv::dnn::DNN_TARGET_OPENCL : cv::dnn::DNN_TARGET_CPU);
            return std::unique_ptr<PostureNetwork>(std::make_unique<OpenCVNetwork>(std::move(net)));
        } catch (const cv::Exception& e) {
            return failure(describeOpenCVError(e));
        }
    }
};

}  // namespace

PostureNetworkFactory& PostureNetworkFactory::opencv() {
    // One factory for the process, built on first use; it holds no state of its own.
    static OpenCVNetworkFactory instance;
    return instance;
}

namespace {

// A batch of one, then 16 frames of 3 planes of 288 by 384; both helpers below use it, so their
// tensors always share one shape.
constexpr int inputShape[] = {1, PostureNetworkShape::frames, PostureNetworkShape::planes,
                              PostureNetworkShape::height, PostureNetworkShape::width};

}  // namespace

cv::Mat PostureNetworkShape::makeInput() {
    return cv::Mat(5, inputShape, CV_32F, cv::Scalar(0));
}

cv::Mat PostureNetworkShape::viewOf(float* window) {
    // The Mat points into the caller's memory and owns none of it: window must hold 16 × 331,776
    // floats and outlive the Mat.
    return cv::Mat(5, inputShape, CV_32F, window);
}

}  // namespace ostrel
