#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Domain/ModelOutput.hpp"
#include "Engine/Devices/PostureNetwork.hpp"
#include "Foundation/Time.hpp"
#include "TempDir.hpp"

namespace ostrel::test {

// The tiny ONNX models written by scripts/make-test-models.py.
inline std::filesystem::path testModel(const std::string& name) {
    return std::filesystem::path(OSTREL_SOURCE_DIR) / "tests" / "Devices" / "models" / name;
}

// A model package (a folder holding model.onnx) made from one of the test models.
inline std::filesystem::path makePackage(const std::filesystem::path& folder, const std::string& model) {
    std::filesystem::create_directories(folder);
    writeAll(folder / "model.onnx", readAll(testModel(model)));
    return folder;
}

// A 384 x 288 frame whose every byte is `value`.
inline ModelInputFrame uniformFrame(std::uint8_t value, Instant at) {
    return ModelInputFrame{FrameBuffer{384, 288, std::vector<std::uint8_t>(384 * 288 * 3, value)}, at};
}

inline Instant atSeconds(double s) {
    return instantFromUnixSeconds(1'767'225'600 + s);
}

// A network whose predictions a test scripts; it records the inputs it was given.
struct ScriptedNetworks : PostureNetworkFactory {
    struct Record {
        ComputeUnits units;
        std::vector<float> firstValues;  // the first value of every 384 x 288 plane of the input
    };
    // What a network of the given units answers; by default twenty zeros.
    std::function<Result<std::optional<std::vector<float>>, std::string>(ComputeUnits)> answer = [](ComputeUnits) {
        return std::optional<std::vector<float>>(std::vector<float>(20, 0.0f));
    };
    bool failLoad = false;
    int loads = 0;
    std::vector<Record> predictions;

    Result<std::unique_ptr<PostureNetwork>, std::string> load(std::string_view, ComputeUnits units) override {
        ++loads;
        if (failLoad) return failure(std::string("scripted load failure"));
        return std::unique_ptr<PostureNetwork>(std::make_unique<Network>(*this, units));
    }

private:
    struct Network : PostureNetwork {
        Network(ScriptedNetworks& owner, ComputeUnits units) : owner(owner), units(units) {}
        Result<std::optional<std::vector<float>>, std::string> predict(const cv::Mat& frames) override {
            Record record{units, {}};
            const float* values = frames.ptr<float>();
            const std::size_t plane = std::size_t{PostureNetworkShape::width} * PostureNetworkShape::height;
            for (std::size_t p = 0; p < frames.total() / plane; ++p) record.firstValues.push_back(values[p * plane]);
            owner.predictions.push_back(std::move(record));
            return owner.answer(units);
        }
        ScriptedNetworks& owner;
        ComputeUnits units;
    };
};

}  // namespace ostrel::test
