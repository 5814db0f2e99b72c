/*
 * Tests CameraFrameSource against a scripted FakeCamera and a ManualExecutor driven by a
 * FakeClock, so retries run only when a test advances the executor. Every test builds its source
 * through the fixture. The fixture supplies an event sink that appends to a mutex-guarded list, a
 * consent callback that reads the fixture's flag, the fake camera and the executor. Tests call
 * start and stop, drain events with takeEvents, and check what the fake recorded: opened paths,
 * open stream count and stderr lines.
 */
#include "Engine/Devices/CameraFrameSource.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <future>

#include "DevicesSupport.hpp"
#include "FakeCamera.hpp"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

// A 640 x 480 camera picture whose every byte is `value`, taken at `t` seconds.
RawFrame cameraFrame(double t, std::uint8_t value = 90) {
    // The stride is width times three, so rows carry no padding: 640 * 480 * 3 = 921,600 bytes.
    return RawFrame{640, 480, 640 * 3, std::vector<std::uint8_t>(640 * 480 * 3, value), test::atSeconds(t)};
}

class CameraFrameSourceTest : public ::testing::Test {
protected:
    CameraFrameSourceTest() {
        // Two nodes, with indexes 0 and 2. The third field is the identifier that start() matches,
        // as "Other Cam@usb-2" shows in a later test.
        camera->nodes = {{"/dev/video0", 0, "usb-Acme_Cam-video-index0"}, {"/dev/video2", 2, "Other Cam@usb-2"}};
    }
    std::unique_ptr<CameraFrameSource> makeSource() {
        return std::make_unique<CameraFrameSource>(
            7,
            [this](const RunEvent& e) {
                std::lock_guard lock(eventsMutex);
                events.push_back(e);
            },
            [this] { return consent; }, camera, &executor);
    }
    std::vector<RunEvent> takeEvents() {
        std::lock_guard lock(eventsMutex);
        // Exchanging the list empties it, so each call returns only the events sent since the
        // previous call.
        return std::exchange(events, {});
    }

    std::shared_ptr<test::FakeCamera> camera = std::make_shared<test::FakeCamera>();
    FakeClock clock;
    ManualExecutor executor{clock};
    bool consent = true;
    std::mutex eventsMutex;
    std::vector<RunEvent> events;
};

TEST_F(CameraFrameSourceTest, StartFailuresAreCameraErrors) {
    auto source = makeSource();
    consent = false;
    EXPECT_EQ(source->start(std::nullopt).error(), CameraError::permissionDenied);
    consent = true;
    EXPECT_EQ(source->start(std::string("no such camera")).error(), CameraError::deviceNotFound);
    struct Case {
        int openError;
        CameraError error;
    };
    // Each open errno maps to one CameraError. EACCES and EPERM give permissionDenied, ENODEV
    // gives deviceNotFound and EINVAL gives configurationFailed.
    for (Case c : {Case{EACCES, CameraError::permissionDenied}, Case{EPERM, CameraError::permissionDenied},
                   Case{ENODEV, CameraError::deviceNotFound}, Case{EINVAL, CameraError::configurationFailed}}) {
        SCOPED_TRACE(c.openError);
        // A one-element script makes only the next open fail.
        camera->openErrors = {c.openError};
        testing::internal::CaptureStderr();
        EXPECT_EQ(source->start(std::nullopt).error(), c.error);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");  // the system's reason is dropped
    }
    // With no nodes there is nothing for the default start to pick.
    camera->nodes.clear();
    EXPECT_EQ(source->start(std::nullopt).error(), CameraError::deviceNotFound);
    // None of the failed starts sends an event or leaves a stream open.
    EXPECT_TRUE(takeEvents().empty());
    EXPECT_EQ(camera->openStreams(), 0);
}

TEST_F(CameraFrameSourceTest, DefaultIsLowestNodeAndIdentifierSelectsItsCamera) {
    auto source = makeSource();
    testing::internal::CaptureStderr();
    ASSERT_TRUE(source->start(std::nullopt).ok());
    EXPECT_TRUE(source->start(std::nullopt).ok());  // harmless while running
    source->stop();
    ASSERT_TRUE(source->start(std::string("Other Cam@usb-2")).ok());
    source->stop();
    // Only one pixel-format line is printed, although the camera was opened twice.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "OSTREL_CAMERA: pixel format YUYV\n");
    // The default start picks /dev/video0, the lowest node, and the identifier picks /dev/video2.
    // The second start while running opened nothing.
    EXPECT_EQ(camera->openedPaths, (std::vector<fs::path>{"/dev/video0", "/dev/video2"}));
    EXPECT_EQ(camera->openStreams(), 0);  // closed whenever capture stops
}

TEST_F(CameraFrameSourceTest, OccupiedCameraIsRetriedEveryTwoSecondsUntilFreed) {
    auto source = makeSource();
    // Four scripted opens: three busy, then one that succeeds.
    camera->openErrors = {EBUSY, EBUSY, EBUSY, 0};
    EXPECT_EQ(source->start(std::nullopt).error(), CameraError::occupied);
    EXPECT_EQ(takeEvents(), (std::vector<RunEvent>{{RunEvent::CameraOccupied{std::nullopt}}}));
    source->stop();  // the pipeline stops the camera while it is occupied; the watch goes on

    // Trace: open 1 happens at start. Open 2 comes at 2 s and is still busy. Open 3 comes at 4 s,
    // also busy, and sends no event. Open 4 at 6 s succeeds and sends CameraFreed. After that, 10
    // more seconds bring no further opens.
    executor.advance(1.9);
    EXPECT_EQ(camera->openedPaths.size(), 1u);
    executor.advance(0.1);
    EXPECT_EQ(camera->openedPaths.size(), 2u);
    // Retries that find the camera still busy send nothing; only the change to free is reported.
    EXPECT_TRUE(takeEvents().empty());
    executor.advance(2);
    EXPECT_TRUE(takeEvents().empty());
    executor.advance(2);
    EXPECT_EQ(takeEvents(), (std::vector<RunEvent>{{RunEvent::CameraFreed{}}}));
    EXPECT_EQ(camera->openStreams(), 0);  // the retry closes the camera again
    executor.advance(10);
    EXPECT_EQ(camera->openedPaths.size(), 4u);
    EXPECT_TRUE(takeEvents().empty());
}

TEST_F(CameraFrameSourceTest, RetryInProgressFinishesBeforeTheSourceIsDestroyed) {
    auto source = makeSource();
    camera->openErrors = {EBUSY};
    EXPECT_EQ(source->start(std::nullopt).error(), CameraError::occupied);
    takeEvents();

    // The retry runs on the executor's thread and is still opening the camera when the source is
    // destroyed on another thread.
    std::promise<void> opening, destroying;
    std::shared_future<void> destroyingStarted = destroying.get_future().share();
    // The hook holds the retry inside its open until the destroyer thread has begun, then sleeps
    // 50 ms so that reset() overlaps the open.
    camera->onOpen = [&] {
        opening.set_value();
        destroyingStarted.wait();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    };
    std::thread retry([&] { executor.advance(2); });
    opening.get_future().wait();
    std::atomic<bool> destroyed{false};
    std::thread destroyer([&] {
        destroying.set_value();
        source.reset();
        destroyed = true;
    });
    retry.join();
    destroyer.join();
    EXPECT_TRUE(destroyed);
    // The retry still completes: it sends CameraFreed and closes the stream, even though the
    // source was destroyed meanwhile.
    EXPECT_EQ(takeEvents(), (std::vector<RunEvent>{{RunEvent::CameraFreed{}}}));
    EXPECT_EQ(camera->openStreams(), 0);
}

TEST_F(CameraFrameSourceTest, SuccessfulStartEndsTheOccupiedWatch) {
    auto source = makeSource();
    camera->openErrors = {EBUSY};
    EXPECT_EQ(source->start(std::nullopt).error(), CameraError::occupied);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(source->start(std::nullopt).ok());
    testing::internal::GetCapturedStderr();
    // Had the watch continued, 6 s would bring three more opens. Two opens in all, the busy start
    // and the successful one, show that the watch ended.
    executor.advance(6);
    source->stop();
    EXPECT_EQ(camera->openedPaths.size(), 2u);
    EXPECT_EQ(takeEvents(), (std::vector<RunEvent>{{RunEvent::CameraOccupied{std::nullopt}}}));
}

TEST_F(CameraFrameSourceTest, FramesArePacedConvertedAndTheTwoNewestWait) {
    // Frames are stamped at k / 7.5 s for k = 0 to 14, and each is filled with the byte k.
    for (int k = 0; k < 15; ++k) camera->script.push_back(cameraFrame(k / 7.5, static_cast<std::uint8_t>(k)));
    auto source = makeSource();
    std::vector<ModelInputFrame> tapped;
    source->setFrameTap([&](const ModelInputFrame& f) { tapped.push_back(f); });
    testing::internal::CaptureStderr();
    ASSERT_TRUE(source->start(std::nullopt).ok());
    ASSERT_TRUE(camera->waitUntilDrained());
    source->stop();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("OSTREL_CAMERA: first frame 640x480 YUYV\n"), std::string::npos);

    // 2 s of a 7.5 fps camera: 14 frames (7 a second) are accepted; only the two newest wait.
    ASSERT_EQ(tapped.size(), 14u);
    // Of the 14 accepted frames, 2 wait in the queue and 12 were discarded.
    EXPECT_EQ(source->frames().size(), 2u);
    EXPECT_EQ(source->frames().discardedCount(), 12u);
    auto first = source->frames().take();
    auto second = source->frames().take();
    ASSERT_TRUE(first && second);
    // The waiting pair is the 13th accepted frame and the camera's last frame, k = 14.
    EXPECT_EQ(first->capturedAt, tapped[12].capturedAt);
    EXPECT_EQ(second->capturedAt, test::atSeconds(14 / 7.5));
    // Each frame is converted to 384 x 288: 384 * 288 * 3 = 331,776 bytes, each keeping the source
    // value 14.
    EXPECT_EQ(second->rgb.width, 384);
    EXPECT_EQ(second->rgb.height, 288);
    EXPECT_EQ(second->rgb.rgb, std::vector<std::uint8_t>(331'776, 14));
    EXPECT_TRUE(takeEvents().empty());
}

TEST_F(CameraFrameSourceTest, DamagedFrameIsDroppedBeforeTheFirstFrameLine) {
    RawFrame damaged = cameraFrame(0);
    // An empty pixel buffer makes the frame damaged. It is dropped without output, so the
    // first-frame line names the 1280x720 frame.
    damaged.rgb.clear();
    RawFrame wide{1280, 720, 1280 * 3, std::vector<std::uint8_t>(1280 * 720 * 3, 50), test::atSeconds(1)};
    camera->script = {damaged, wide};
    auto source = makeSource();
    testing::internal::CaptureStderr();
    ASSERT_TRUE(source->start(std::nullopt).ok());
    ASSERT_TRUE(camera->waitUntilDrained());
    source->stop();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "OSTREL_CAMERA: pixel format YUYV\nOSTREL_CAMERA: first frame 1280x720 YUYV\n");
    EXPECT_EQ(source->frames().size(), 1u);
}

TEST_F(CameraFrameSourceTest, StreamFailureIsCameraGoneAndClosesTheCamera) {
    camera->script = {cameraFrame(0)};
    // After its one frame, the stream ends with ENODEV.
    camera->endError = ENODEV;
    auto source = makeSource();
    testing::internal::CaptureStderr();
    ASSERT_TRUE(source->start(std::nullopt).ok());
    ASSERT_TRUE(camera->waitUntilDrained());
    std::vector<RunEvent> sent;
    // The event comes from capture asynchronously, so the test polls for up to 400 * 5 ms = 2 s.
    for (int i = 0; i < 400 && sent.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        sent = takeEvents();
    }
    EXPECT_EQ(sent, (std::vector<RunEvent>{{RunEvent::CameraGone{}}}));
    EXPECT_FALSE(source->isCapturing());
    EXPECT_EQ(camera->openStreams(), 0);
    // A later start opens the camera again.
    camera->endError.reset();
    ASSERT_TRUE(source->start(std::nullopt).ok());
    source->stop();
    testing::internal::GetCapturedStderr();
    // The later start opened the camera a second time.
    EXPECT_EQ(camera->openedPaths.size(), 2u);
}

TEST_F(CameraFrameSourceTest, FrameDumpWritesOnePrivatePictureAndNeverFollowsLinks) {
    test::TempDir dir;
    fs::path dump = dir / "frame.ppm";
    fs::path elsewhere = dir / "elsewhere";
    fs::path link = dir / "link.ppm";
    fs::create_symlink(elsewhere, link);
    // The frames carry bytes 7 and 8; only the first may reach the dump.
    camera->script = {cameraFrame(0, 7), cameraFrame(1, 8)};
    // The second round points the variable at a symlink whose target does not exist; the dump must
    // not create that target.
    for (const fs::path& target : {dump, link}) {
        SCOPED_TRACE(target);
        setenv(CameraFrameSource::frameDumpVariable, target.c_str(), 1);
        auto source = makeSource();
        testing::internal::CaptureStderr();
        ASSERT_TRUE(source->start(std::nullopt).ok());
        ASSERT_TRUE(camera->waitUntilDrained());
        source->stop();
        testing::internal::GetCapturedStderr();
    }
    unsetenv(CameraFrameSource::frameDumpVariable);

    std::string bytes = test::readAll(dump);
    // A 15-byte PPM header plus 331,776 pixel bytes gives 331,791.
    ASSERT_EQ(bytes.size(), 331'791u);
    EXPECT_EQ(bytes.substr(0, 15), "P6\n384 288\n255\n");
    EXPECT_EQ(bytes.substr(15), std::string(331'776, '\x07'));  // the first frame only
    struct stat st {};
    ASSERT_EQ(stat(dump.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(fs::exists(elsewhere));
}

TEST_F(CameraFrameSourceTest, AuthorizationFollowsConsentAndRefusals) {
    auto source = makeSource();
    consent = false;
    // Without consent, authorization is notDetermined and requestAccess returns false.
    EXPECT_EQ(source->authorization(), CameraAuthorization::notDetermined);
    EXPECT_FALSE(source->requestAccess());
    consent = true;
    EXPECT_EQ(source->authorization(), CameraAuthorization::authorized);
    EXPECT_TRUE(source->requestAccess());
    // One node refusing its probe is not enough. Only when both nodes refuse, with EACCES or
    // EPERM, does the answer become denied.
    camera->probeErrors = {{"/dev/video0", EACCES}};
    EXPECT_EQ(source->authorization(), CameraAuthorization::authorized);
    camera->probeErrors = {{"/dev/video0", EACCES}, {"/dev/video2", EPERM}};
    EXPECT_EQ(source->authorization(), CameraAuthorization::denied);
    EXPECT_FALSE(source->requestAccess());
    camera->nodes.clear();
    // With no nodes nothing refuses, so the answer is authorized.
    EXPECT_EQ(source->authorization(), CameraAuthorization::authorized);
}

}  // namespace
}  // namespace ostrel
