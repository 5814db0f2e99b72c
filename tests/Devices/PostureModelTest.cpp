// The shipped posture model (built from the body-landmark network and sealed by the build), run
// through the engine's own model selection and runtime on photographs that Debian packages ship.
#include <gtest/gtest.h>

#include <cmath>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "../Engine/PipelineHarness.hpp"
#include "DevicesSupport.hpp"
#include "Engine/Devices/EngineSelection.hpp"
#include "Engine/Devices/OnnxPostureRuntime.hpp"
#include "PresencePhotos.hpp"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

// scikit-image's astronaut (python3-skimage), a person at a desk camera's distance: its top 4:3 part.
FrameBuffer astronaut() {
    // A 512 by 384 rectangle from the top-left of the picture, which is 4:3.
    return test::pictureFrame("/usr/lib/python3/dist-packages/skimage/data/astronaut.png", cv::Rect(0, 0, 512, 384));
}

// The frame as an RGB image (no copy).
cv::Mat imageOf(FrameBuffer& frame) {
    // The matrix shares `frame.rgb`'s bytes, so drawing into it changes the frame; it stays valid
    // only while that vector is not resized.
    return cv::Mat(frame.height, frame.width, CV_8UC3, frame.rgb.data());
}

FrameBuffer solid(std::uint8_t value) {
    // Every byte of every channel holds `value`, at the 384 by 288 size the runtime accepts.
    return FrameBuffer{384, 288, std::vector<std::uint8_t>(384 * 288 * 3, value)};
}

class PostureModelTest : public ::testing::Test {
protected:
    // The real runtime over the installed sealed model, as the application selects it.
    std::shared_ptr<PostureModelRuntime> realRuntime() {
        // If selection picks another engine, these checks fail but the chosen runtime is still
        // returned, so the test carries on.
        SelectedRuntime selected =
            selectRuntime(fs::path(OSTREL_MODEL_FILE), dir / "model-cache", SimScenario{SimScenario::Manual{0}});
        EXPECT_EQ(selected.selection, EngineSelection{EngineSelection::RealModel{"OstrelPosture-int8.ostrel-model"}});
        EXPECT_NE(dynamic_cast<OnnxPostureRuntime*>(selected.runtime.get()), nullptr);
        return selected.runtime;
    }

    // The output for a window of 16 copies of `frame`.
    ModelOutput outputFor(PostureModelRuntime& runtime, const FrameBuffer& frame) {
        // Reset first so the previous call's frames are not in the window; the 16 pushes then fill
        // it exactly, 1/7 s apart.
        runtime.reset();
        for (int i = 0; i < 16; ++i) runtime.push(ModelInputFrame{frame, test::atSeconds(i / 7.0)});
        auto step = runtime.infer();
        // Throwing fails the test with a message instead of dereferencing a null output.
        if (!step.output()) throw std::runtime_error("no model output");
        return *step.output();
    }

    test::TempDir dir;
};

TEST_F(PostureModelTest, PeopleAreTrackedWithBothReferencesAndEmptyScenesAreNot) {
    auto runtime = realRuntime();
    struct Case {
        std::string name;
        FrameBuffer frame;
        bool person;
    };
    std::vector<Case> cases = {
        {"astronaut", astronaut(), true},
        {"footballer", test::photoFrame("messi5.jpg"), true},
        {"building", test::photoFrame("building.jpg"), false},
        {"fruit bowl", test::photoFrame("fruits.jpg"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModelOutput out = outputFor(*runtime, c.frame);
        EXPECT_EQ(out.framesInWindow, 16);
        if (c.person) {
            EXPECT_GT(out.trackingQuality, 0.8);
            EXPECT_EQ(out.rotationReference, ReferenceStatus::ok);
            EXPECT_EQ(out.rollReference, ReferenceStatus::ok);
        } else {
            // For empty scenes only the rotation reference is checked, not the roll reference.
            EXPECT_LT(out.trackingQuality, 0.2);
            EXPECT_EQ(out.rotationReference, ReferenceStatus::unavailable);
        }
        // Holds for people and empty scenes alike.
        EXPECT_NEAR(out.teacherUncertainty, 1 - out.trackingQuality, 1e-5);
    }
}

TEST_F(PostureModelTest, EverySlotIsFiniteForPhotosAndForBlankFrames) {
    // Called for its checks that the sealed model is selected; the network below is loaded
    // straight from the package on the CPU alone.
    realRuntime();  // compiles the sealed model into the cache
    auto network = PostureNetworkFactory::opencv().load(test::readAll(fs::path(OSTREL_MODEL_PACKAGE) / "model.onnx"),
                                                        ComputeUnits::cpuOnly);
    ASSERT_TRUE(network);
    for (const auto& [name, frame] :
         std::vector<std::pair<std::string, FrameBuffer>>{{"astronaut", astronaut()},
                                                          {"building", test::photoFrame("building.jpg")},
                                                          {"black", solid(0)},
                                                          {"white", solid(255)}}) {
        SCOPED_TRACE(name);
        // Only the newest frame's slot, index 15, is filled; the other 15 frames keep what
        // `makeInput` gives.
        cv::Mat input = PostureNetworkShape::makeInput();
        auto* values = input.ptr<float>();
        const std::size_t pixels = 384 * 288;
        for (std::size_t p = 0; p < pixels; ++p) {
            for (std::size_t c = 0; c < 3; ++c) {
                // Planar layout scaled to 0 to 1: channel c of pixel p goes to offset c * pixels +
                // p within the frame, so pixel 0's green lands at 15 * frameFloats + 110592.
                values[15 * PostureNetworkShape::frameFloats + c * pixels + p] = frame.rgb[3 * p + c] / 255.0f;
            }
        }
        auto slots = network.value()->predict(input);
        // `predict` answers a result holding an optional; both the call and the output must be
        // present.
        ASSERT_TRUE(slots && slots.value());
        ASSERT_EQ(slots.value()->size(), 20u);
        for (std::size_t k = 0; k < 20; ++k) EXPECT_TRUE(std::isfinite((*slots.value())[k])) << "slot " << k;
    }
}

TEST_F(PostureModelTest, AHeadMovedTowardsTheCameraAndDownReadsALargerNeckAngle) {
    auto runtime = realRuntime();
    FrameBuffer upright = astronaut();
    FrameBuffer forward = upright;
    // The head region, enlarged by a fifth about its centre and moved 10 px down.
    cv::Rect head(125, 15, 100, 110);
    cv::Mat larger;
    cv::resize(imageOf(upright)(head), larger, cv::Size(120, 132), 0, 0, cv::INTER_LINEAR);
    larger.copyTo(imageOf(forward)(cv::Rect(head.x - 10, head.y + 10 - 11, 120, 132)));

    ModelOutput before = outputFor(*runtime, upright);
    ModelOutput after = outputFor(*runtime, forward);
    EXPECT_GT(after.trackingQuality, 0.8);
    // Requires a rise of more than 2 degrees, with the upright value shown on failure.
    EXPECT_GT(after.neckForwardDeg, before.neckForwardDeg + 2) << before.neckForwardDeg;
}

// A camera that replays one photo at 7 frames per second of the harness's clock.
class PhotoCamera final : public CaptureDevice {
public:
    PhotoCamera(FrameBuffer photo, Executor& executor, const Clock& clock)
        : photo_(std::move(photo)), executor_(executor), clock_(clock) {}
    // Only the first start schedules a tick, so calling start twice does not double the frame
    // rate.
    Result<Unit, CameraError> start(const std::optional<std::string>&) override {
        if (!running_) {
            running_ = true;
            executor_.post([this] { tick(); });
        }
        return Unit{};
    }
    void stop() override {
        running_ = false;
        // Clears the flag and cancels the pending tick; a tick already running sees the flag and
        // stops.
        executor_.cancel(token_);
    }
    FrameQueue& frames() override { return frames_; }

private:
    void tick() {
        if (!running_) return;
        // Each frame is stamped with the harness clock's time, so it follows the harness's
        // simulated time.
        frames_.push(ModelInputFrame{photo_, clock_.now()});
        // Keeps the token of the newest scheduled tick so `stop` can cancel it.
        token_ = executor_.postAfter(1.0 / 7, [this] { tick(); });
    }
    FrameBuffer photo_;
    Executor& executor_;
    const Clock& clock_;
    FrameQueue frames_ = FrameQueue::unbounded();
    bool running_ = false;
    std::uint64_t token_ = 0;
};

struct RealModelHarness : test::PipelineHarness {
    RealModelHarness(std::shared_ptr<PostureModelRuntime> real, FrameBuffer photo) {
        // The recording wrapper notes each push in `pushedAt` while passing calls on to the real
        // runtime.
        runtime = std::make_shared<test::RecordingRuntime>(std::move(real));
        modelRuntime = runtime;
        camera = std::make_shared<PhotoCamera>(std::move(photo), executor, clock);
    }
};

TEST_F(PostureModelTest, APipelineOverTheRealNetworkCalibratesAndThenReadsNoTilt) {
    RealModelHarness h(realRuntime(), astronaut());
    h.started();
    // Frames come at 0, 1/7, ... 14/7 s, 15 in all, one short of a full window.
    h.run(2.0);  // 15 frames: the window is not full yet
    for (const EngineUpdate& update : h.seen) {
        if (update.frame) {
            // No frame update may read as known before the window first fills.
            EXPECT_FALSE(update.frame->known());
        }
    }
    ASSERT_LT(h.runtime->pushedAt.size(), 16u);

    std::optional<Result<CalibrationProfile, CalibrationFailure>> answer;
    h.pipeline->runCalibration([&](Result<CalibrationProfile, CalibrationFailure> result) { answer = result; });
    // Gives the calibration enough simulated time to finish and call back.
    h.run(11);
    ASSERT_TRUE(answer.has_value());
    ASSERT_TRUE(answer->ok());

    h.seen.clear();
    h.run(3);
    ASSERT_FALSE(h.seen.empty());
    const auto* known = h.last().frame ? h.last().frame->known() : nullptr;
    ASSERT_NE(known, nullptr);
    // Calibrated on the same still photo, the following frames read a tilt within 1 degree of
    // zero.
    EXPECT_NEAR(known->tiltDeg, 0, 1.0);
}

TEST_F(PostureModelTest, AnEmptySceneGivesUnknownFrames) {
    RealModelHarness h(realRuntime(), test::photoFrame("building.jpg"));
    // With a stored profile, frames over the building photo are read against it.
    h.storeProfile();
    h.started();
    h.run(5);
    int frames = 0;
    for (const EngineUpdate& update : h.seen) {
        if (!update.frame) continue;
        ++frames;
        ASSERT_NE(update.frame->unknown(), nullptr);
    }
    // Requires at least five frame updates in 5 s, each one unknown.
    EXPECT_GE(frames, 5);
}

}  // namespace
}  // namespace ostrel
