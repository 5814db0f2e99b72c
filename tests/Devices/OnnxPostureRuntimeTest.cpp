/*
 * Checks the ONNX posture runtime: its 16-frame window, how frames are laid into the network
 * input, the errors it reports for bad output and failed predictions, its single CPU-only retry,
 * and how `compile` caches models by their content. Some tests compile a package built by test
 * support and run a real tiny model. Others hand the runtime a scripted network factory that
 * counts loads and records each prediction's compute units and input values, so the tests can see
 * exactly what the runtime passed in. The fixture's placeholder model file lets its temporary
 * folder itself be opened as a compiled model by those scripted runtimes.
 */
#include "Engine/Devices/OnnxPostureRuntime.hpp"

#include <gtest/gtest.h>

#include "DevicesSupport.hpp"
#include "Engine/Devices/ModelCache.hpp"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

// A compiled model folder made by hand, for models that compiling would refuse.
fs::path handCompiled(const fs::path& folder, const std::string& model) {
    // The runtime is later built straight from this folder, so no trial prediction runs before it
    // is opened.
    return test::makePackage(folder, model);
}

// Pushes frames whose bytes are first, first + 1, ... one second apart.
void pushFrames(PostureModelRuntime& runtime, int first, int count) {
    // Frame v carries time v seconds; for example `pushFrames(runtime, 17, 4)` pushes bytes 17 to
    // 20 at 17 to 20 s, and the newest of these times is what the tests expect as the output
    // timestamp.
    for (int v = first; v < first + count; ++v)
        runtime.push(test::uniformFrame(static_cast<std::uint8_t>(v), test::atSeconds(v)));
}

// The tiny model answers each window frame's byte value in its slots, oldest frame first.
std::vector<double> windowValues(const ModelOutput& out) {
    // Thirteen fields in a fixed order; with the tiny model, entry k holds the byte of the k-th
    // oldest window frame, so after frames 1 to 16 entry k reads k + 1, and the three newest
    // frames have no entry.
    return {out.headPitchDeg,      out.headYawDeg,      out.headRollDeg,       out.torsoPitchDeg, out.torsoYawProxyDeg,
            out.torsoRollProxyDeg, out.neckForwardDeg,  out.shoulderElev,      out.htPitchDeg,    out.htYawDeg,
            out.htRollDeg,         out.trackingQuality, out.teacherUncertainty};
}

class OnnxPostureRuntimeTest : public ::testing::Test {
protected:
    // The folder is a compiled model too, whose network a scripted factory stands in for: the runtime reads its
    // file before it hands the bytes on.
    OnnxPostureRuntimeTest() { test::writeAll(dir / ModelCache::modelFileName, "scripted"); }

    // Removed with the test, so every test starts with an empty compile cache.
    test::TempDir dir;
    // `CompileRefusesModelWhoseTrialPredictionFails` checks that this folder is still empty after
    // a refused compile.
    fs::path cache = dir / "model-cache";
};

TEST_F(OnnxPostureRuntimeTest, WarmsUntilSixteenFramesThenPredictsOldestFirst) {
    fs::path compiled =
        OnnxPostureRuntime::compile(test::makePackage(dir / "Tiny.mlpackage", "posture-tiny.onnx"), cache);
    OnnxPostureRuntime runtime(compiled);

    // Fifteen frames leave the window one short, so `infer` reports how many it holds instead of
    // predicting.
    pushFrames(runtime, 1, 15);
    EXPECT_EQ(runtime.infer(), InferenceStep{InferenceStep::Warming{15}});
    // `push` answers the number of frames now in the window: the 16th frame fills it.
    EXPECT_EQ(runtime.push(test::uniformFrame(16, test::atSeconds(16))), 16);
    InferenceStep step = runtime.infer();
    const ModelOutput* out = step.output();
    ASSERT_NE(out, nullptr);
    std::vector<double> values = windowValues(*out);
    for (std::size_t k = 0; k < values.size(); ++k) EXPECT_NEAR(values[k], k + 1, 0.1) << "slot " << k;
    EXPECT_EQ(out->framesInWindow, 16);
    // The output is stamped with the newest frame's time, not the oldest.
    EXPECT_EQ(out->timestamp, test::atSeconds(16));

    // Frames 1 to 20: the window holds frames 5 to 20 in that order.
    pushFrames(runtime, 17, 4);
    // After frames 1 to 20, frame 5 is the oldest, so entry k reads k + 5.
    step = runtime.infer();
    out = step.output();
    ASSERT_NE(out, nullptr);
    values = windowValues(*out);
    for (std::size_t k = 0; k < values.size(); ++k) EXPECT_NEAR(values[k], k + 5, 0.1) << "slot " << k;
    EXPECT_EQ(out->timestamp, test::atSeconds(20));
}

TEST_F(OnnxPostureRuntimeTest, FramesEnterThePlanarRingInWindowOrder) {
    test::ScriptedNetworks networks;
    OnnxPostureRuntime runtime(dir.path(), networks);
    // Frame n has red n, green n + 100, blue n + 200 (as bytes, so value / 255 in the tensor). Every
    // window from frames 1-16 to frames 35-50 goes round the ring more than twice.
    for (int n = 1; n <= 50; ++n) {
        // The pixels are interleaved R, G, B, three bytes each, at the 384 by 288 size the runtime
        // accepts.
        FrameBuffer image{384, 288, {}};
        for (int p = 0; p < 384 * 288; ++p) {
            image.rgb.push_back(static_cast<std::uint8_t>(n));
            image.rgb.push_back(static_cast<std::uint8_t>(n + 100));
            image.rgb.push_back(static_cast<std::uint8_t>(n + 200));
        }
        runtime.push({image, test::atSeconds(n)});
        // Before the 16th frame the runtime is still warming and makes no prediction to inspect.
        if (n < 16) continue;
        SCOPED_TRACE(testing::Message() << "after frame " << n);
        ASSERT_NE(runtime.infer().output(), nullptr);
        // The scripted network records 48 values here: for each of the 16 time indexes, one value
        // from each of the red, green and blue planes.
        const auto& planes = networks.predictions.back().firstValues;
        ASSERT_EQ(planes.size(), 48u);
        for (int k = 0; k < 16; ++k) {
            // Time index 0 is the oldest frame: after frame 16 it is frame 1, after frame 50 it is
            // frame 35.
            int frame = n - 15 + k;
            EXPECT_FLOAT_EQ(planes[3 * k], static_cast<float>(frame) / 255.0f) << "time index " << k;
            EXPECT_FLOAT_EQ(planes[3 * k + 1], static_cast<float>(frame + 100) / 255.0f);
            EXPECT_FLOAT_EQ(planes[3 * k + 2], static_cast<float>(frame + 200) / 255.0f);
        }
    }
}

TEST_F(OnnxPostureRuntimeTest, ResetEmptiesTheWindow) {
    test::ScriptedNetworks networks;
    OnnxPostureRuntime runtime(dir.path(), networks);
    // A full window first, so the later warming counts show that reset drops these frames rather
    // than keeping them.
    pushFrames(runtime, 1, 16);
    runtime.reset();
    pushFrames(runtime, 17, 3);
    // Counting restarts from zero after reset: three frames give Warming{3}.
    EXPECT_EQ(runtime.infer(), InferenceStep{InferenceStep::Warming{3}});
    pushFrames(runtime, 20, 12);
    EXPECT_EQ(runtime.infer(), InferenceStep{InferenceStep::Warming{15}});
    // Only now do 16 frames since the reset fill the window.
    pushFrames(runtime, 32, 1);
    EXPECT_NE(runtime.infer().output(), nullptr);
}

TEST_F(OnnxPostureRuntimeTest, FramesOfAnotherSizeAreRefused) {
    test::ScriptedNetworks networks;
    OnnxPostureRuntime runtime(dir.path(), networks);
    pushFrames(runtime, 1, 2);
    // An empty image at the right size, the right byte count for the wrong size, and the right
    // size one byte short.
    std::vector<FrameBuffer> wrong = {{384, 288, {}},
                                      {640, 480, std::vector<std::uint8_t>(640 * 480 * 3)},
                                      {384, 288, std::vector<std::uint8_t>(384 * 288 * 3 - 1)}};
    // Each refused frame leaves the window count at 2.
    for (const FrameBuffer& image : wrong) EXPECT_EQ(runtime.push({image, test::atSeconds(99)}), 2);
    pushFrames(runtime, 3, 14);
    InferenceStep step = runtime.infer();
    const ModelOutput* out = step.output();
    ASSERT_NE(out, nullptr);
    // The newest frame in the window is frame 16 at 16 s, not a refused frame at 99 s.
    EXPECT_EQ(out->timestamp, test::atSeconds(16));
}

TEST_F(OnnxPostureRuntimeTest, WrongShapedOutputIsShapeErrorWithoutRetry) {
    // The 19-slots model gives an output of the wrong length.
    fs::path compiled =
        OnnxPostureRuntime::compile(test::makePackage(dir / "Short.mlpackage", "posture-19-slots.onnx"), cache);
    OnnxPostureRuntime runtime(compiled);
    pushFrames(runtime, 1, 16);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(runtime.infer(), InferenceStep{InferenceStep::Failed{OstError::modelOutputShape()}});
    // A shape error is answered with no CPU-only retry, unlike a failed prediction.
    EXPECT_FALSE(runtime.retriedCPUOnly());
}

TEST_F(OnnxPostureRuntimeTest, MissingSlotsOutputIsShapeError) {
    test::ScriptedNetworks networks;
    // The network answers with no slots output at all, which is reported like a wrong-length one.
    networks.answer = [](ComputeUnits) { return std::optional<std::vector<float>>{}; };
    OnnxPostureRuntime runtime(dir.path(), networks);
    pushFrames(runtime, 1, 16);
    EXPECT_EQ(runtime.infer(), InferenceStep{InferenceStep::Failed{OstError::modelOutputShape()}});
    EXPECT_FALSE(runtime.retriedCPUOnly());
}

TEST_F(OnnxPostureRuntimeTest, FailedPredictionRetriesOnceOnTheCPUAlone) {
    test::ScriptedNetworks networks;
    // Predicting on every compute unit fails, CPU alone succeeds with 20 slots.
    networks.answer = [](ComputeUnits units) -> Result<std::optional<std::vector<float>>, std::string> {
        if (units == ComputeUnits::all) return failure(std::string("accelerator lost"));
        return std::optional<std::vector<float>>(std::vector<float>(20, 1.0f));
    };
    OnnxPostureRuntime runtime(dir.path(), networks);
    pushFrames(runtime, 1, 16);

    ::testing::internal::CaptureStderr();
    // The first call fails on all units, loads a CPU-only copy and predicts again; the second call
    // goes straight to the CPU-only copy: 2 loads, 3 predictions, 1 stderr line.
    EXPECT_NE(runtime.infer().output(), nullptr);
    EXPECT_NE(runtime.infer().output(), nullptr);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "OSTREL_MODEL: cpuOnly fallback engaged\n");
    EXPECT_EQ(networks.loads, 2);
    ASSERT_EQ(networks.predictions.size(), 3u);
    EXPECT_EQ(networks.predictions[0].units, ComputeUnits::all);
    EXPECT_EQ(networks.predictions[1].units, ComputeUnits::cpuOnly);
    EXPECT_EQ(networks.predictions[2].units, ComputeUnits::cpuOnly);
}

TEST_F(OnnxPostureRuntimeTest, RetryIsMadeOnceInTheRuntimesLife) {
    test::ScriptedNetworks networks;
    networks.answer = [](ComputeUnits) -> Result<std::optional<std::vector<float>>, std::string> {
        return failure(std::string("broken"));
    };
    OnnxPostureRuntime runtime(dir.path(), networks);
    pushFrames(runtime, 1, 16);
    ::testing::internal::CaptureStderr();
    // The first call makes two predictions (all units, then CPU only); each later call makes one
    // on the CPU-only copy: 2 + 1 + 1 = 4.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(runtime.infer(), InferenceStep{InferenceStep::Failed{OstError::modelPredictFailed()}});
    ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(runtime.retriedCPUOnly());
    EXPECT_EQ(networks.loads, 2);  // the first load and the one CPU-only copy
    EXPECT_EQ(networks.predictions.size(), 4u);
}

// The model whose every prediction fails: the failure line is written once in the process. Runs in
// a fresh process of its own so that no other test has written the line before.
TEST_F(OnnxPostureRuntimeTest, PredictFailedLineIsWrittenOncePerProcess) {
    // Under this style the death test child runs the test binary anew, so process-wide state
    // starts fresh.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    fs::path compiled = handCompiled(dir / "Fails.mlmodelc", "posture-predict-fails.onnx");
    // The child reports through its exit code; `std::_Exit` ends it at once, without destructors
    // or exit handlers.
    EXPECT_EXIT(
        {
            OnnxPostureRuntime first(compiled);
            OnnxPostureRuntime second(compiled);
            pushFrames(first, 1, 16);
            pushFrames(second, 1, 16);
            ::testing::internal::CaptureStderr();
            bool allFailed = true;
            for (PostureModelRuntime* runtime :
                 {static_cast<PostureModelRuntime*>(&first), static_cast<PostureModelRuntime*>(&second)}) {
                for (int i = 0; i < 2; ++i) {
                    // Four failed inferences across two runtimes are expected to produce a single
                    // failure line between them.
                    allFailed = allFailed && runtime->infer() ==
                                                 InferenceStep{InferenceStep::Failed{OstError::modelPredictFailed()}};
                }
            }
            std::string err = ::testing::internal::GetCapturedStderr();
            std::size_t lines = 0;
            for (std::size_t at = err.find("OSTREL_MODEL: predict failed "); at != std::string::npos;
                 at = err.find("OSTREL_MODEL: predict failed ", at + 1)) {
                // Counts every occurrence of the failure prefix; exactly one is required.
                ++lines;
            }
            // OpenCV's failure text ends in a line feed of its own: the line carries it as one line.
            bool singleLines = !err.empty() && err.back() == '\n' && err.find("\n\n") == std::string::npos;
            std::_Exit(allFailed && lines == 1 && singleLines && first.retriedCPUOnly() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(OnnxPostureRuntimeTest, CompileRefusesModelWhoseTrialPredictionFails) {
    fs::path package = test::makePackage(dir / "Fails.mlpackage", "posture-predict-fails.onnx");
    // The trial prediction fails, so the compile throws.
    EXPECT_THROW(OnnxPostureRuntime::compile(package, cache), ModelCompileError);
    // A refused compile leaves no entry in the cache.
    EXPECT_TRUE(fs::is_empty(cache));
}

TEST_F(OnnxPostureRuntimeTest, CompileIsKeyedByTheModelsContent) {
    test::ScriptedNetworks networks;
    fs::path package = test::makePackage(dir / "Posture.mlpackage", "posture-tiny.onnx");
    fs::path first = OnnxPostureRuntime::compile(package, cache, networks);
    EXPECT_EQ(first.parent_path(), cache);
    // `rfind` from position 0 is a starts-with test: the entry name begins with the package name's
    // stem.
    EXPECT_EQ(first.filename().string().rfind("Posture-", 0), 0u);
    EXPECT_EQ(first.extension(), ".mlmodelc");
    EXPECT_EQ(test::readAll(first / "model.onnx"), test::readAll(package / "model.onnx"));

    int loads = networks.loads;
    EXPECT_EQ(OnnxPostureRuntime::compile(package, cache, networks), first);
    // A second compile of unchanged content loads no network and answers the same path.
    EXPECT_EQ(networks.loads, loads);  // the cached entry is returned without compiling

    // Same package path, new model bytes: a different entry shows the key comes from the content,
    // not the path.
    test::writeAll(package / "model.onnx", test::readAll(test::testModel("posture-19-slots.onnx")));
    fs::path second = OnnxPostureRuntime::compile(package, cache, networks);
    EXPECT_NE(second, first);
    EXPECT_GT(networks.loads, loads);
    EXPECT_EQ(test::readAll(second / "model.onnx"), test::readAll(package / "model.onnx"));
}

TEST_F(OnnxPostureRuntimeTest, PackageWithoutModelIsFileError) {
    fs::create_directories(dir / "Empty.mlpackage");
    // A package folder without `model.onnx` is a file error, not a compile error.
    EXPECT_THROW(OnnxPostureRuntime::compile(dir / "Empty.mlpackage", cache), ModelFileError);
}

TEST_F(OnnxPostureRuntimeTest, ConstructorOnlyLoads) {
    test::ScriptedNetworks networks;
    OnnxPostureRuntime runtime(dir.path(), networks);
    // Building the runtime loads the network once and predicts nothing.
    EXPECT_EQ(networks.loads, 1);
    EXPECT_TRUE(networks.predictions.empty());
    networks.failLoad = true;
    // A load failure inside the constructor is thrown as a compile error.
    EXPECT_THROW(OnnxPostureRuntime(dir.path(), networks), ModelCompileError);
}

}  // namespace
}  // namespace ostrel
