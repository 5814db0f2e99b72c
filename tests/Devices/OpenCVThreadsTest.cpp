#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <opencv2/core/utility.hpp>

#include "DevicesSupport.hpp"
#include "Engine/Devices/CameraFrameSource.hpp"
#include "Engine/Devices/OnnxPostureRuntime.hpp"
#include "Engine/Devices/PresenceDetector.hpp"
#include "FakeCamera.hpp"

namespace ostrel {
namespace {

// Every part of the engine that calls OpenCV makes it run on the calling thread when built, whatever
// the program had set before.
TEST(OpenCVThreadsTest, EveryEnginePartThatRunsOpenCVRunsItOnTheCallingThread) {
    test::TempDir dir;
    const auto compiled =
        OnnxPostureRuntime::compile(test::makePackage(dir / "Tiny.mlpackage", "posture-tiny.onnx"), dir / "cache");
    const std::pair<const char*, std::function<std::shared_ptr<void>()>> parts[] = {
        {"posture runtime", [&] { return std::make_shared<OnnxPostureRuntime>(compiled); }},
        {"presence detector", [] { return std::make_shared<PresenceDetector>(); }},
        {"camera source",
         [] {
             return std::make_shared<CameraFrameSource>(
                 7, [](const RunEvent&) {}, [] { return true; }, std::make_shared<test::FakeCamera>());
         }},
    };
    for (const auto& [name, build] : parts) {
        SCOPED_TRACE(name);
        cv::setNumThreads(4);
        ASSERT_EQ(cv::getNumThreads(), 4);
        auto part = build();
        EXPECT_EQ(cv::getNumThreads(), 1);
    }
}

}  // namespace
}  // namespace ostrel
