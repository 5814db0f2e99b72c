#include "App/CameraProbe.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cerrno>
#include <filesystem>
#include <memory>

#include "../Devices/FakeCamera.hpp"
#include "AppProcess.hpp"
#include "DesignSystem/ManualTimers.hpp"
#include "Engine/Devices/PresenceDetector.hpp"
#include "TempDir.hpp"

namespace ostrel::test {
namespace {

// A black camera picture taken `t` seconds into the run: the detector's brightness guard answers for it.
RawFrame blackFrame(double t) {
    return RawFrame{640, 480, 640 * 3, std::vector<std::uint8_t>(640 * 480 * 3, 0),
                    instantFromUnixSeconds(1'767'225'600 + t)};
}

// The probe over the engine's camera source on a scripted camera, with the real presence detector.
TEST(CameraProbe, OutcomeByCamera) {
    const CameraNode node{"/dev/video0", 0, "usb-Acme_Cam-video-index0"};
    const struct {
        const char* name;
        std::function<void(FakeCamera&)> script;
        CameraProbeOutcome expected;
        bool opened;
    } cases[] = {
        {"refused",
         [&](FakeCamera& c) { c.nodes = {node}, c.probeErrors[node.devicePath] = EACCES; },
         {"permission not granted", 69},
         false},
        {"no camera", [](FakeCamera& c) { c.nodes = {}; }, {"start failed deviceNotFound", 70}, false},
        // The source keeps the two newest frames while the probe's thread is busy: 2.1 s and 2.25 s; the detector
        // answers for the first of them only (one answer every 2 s).
        {"frames",
         [&](FakeCamera& c) {
             c.nodes = {node};
             for (int i = 0; i < 16; ++i) c.script.push_back(blackFrame(i * 0.15));
         },
         {"frames=2 samples=[brightnessGuard present=false conf=0.00]", 0},
         true},
        {"no frames", [&](FakeCamera& c) { c.nodes = {node}; }, {"frames=0 samples=[]", 71}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto camera = std::make_shared<FakeCamera>();
        c.script(*camera);
        CameraFrameSource source(
            CameraProbe::fps, [](const RunEvent&) {}, [] { return true; }, camera);
        PresenceDetector detector;
        FakeClock clock;
        ManualTimerFactory timers(clock);
        std::vector<CameraProbeOutcome> outcomes;
        CameraProbe probe({.authorization = [&] { return source.authorization(); },
                           .requestAccess = [&] { (void)source.requestAccess(); },
                           .camera = source,
                           .presence = detector,
                           .timers = timers,
                           .clock = clock},
                          [&](const CameraProbeOutcome& outcome) { outcomes.push_back(outcome); });
        probe.run();
        if (c.opened) {
            ASSERT_TRUE(camera->waitUntilDrained());
            QCoreApplication::sendPostedEvents();
            EXPECT_TRUE(outcomes.empty());
            timers.advance(CameraProbe::runS);
            EXPECT_FALSE(source.isCapturing());
        }
        ASSERT_EQ(outcomes.size(), 1u);
        EXPECT_EQ(outcomes[0], c.expected);
        EXPECT_EQ(!camera->openedPaths.empty(), c.opened);
        // Nothing more comes after the outcome.
        timers.advance(CameraProbe::runS);
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(outcomes.size(), 1u);
    }
}

TEST(CameraProbe, ReportLine) {
    const Instant at = instantFromUnixSeconds(0);
    EXPECT_EQ(
        probeReport(21,
                    {{true, PresenceDetectorKind::face, 0.876, at}, {false, PresenceDetectorKind::humanBody, 0.3, at}}),
        (CameraProbeOutcome{"frames=21 samples=[face present=true conf=0.88; humanBody present=false conf=0.30]", 0}));
    EXPECT_EQ(probeReport(5, {}).exitCode, 71);
    EXPECT_EQ(probeReport(0, {{true, PresenceDetectorKind::face, 1, at}}).exitCode, 71);
}

// The program's own probe on this machine. Build machines have no camera: the start fails and says why.
TEST(CameraProbe, ProgramWithoutCameraExits70) {
    for (const auto& entry : std::filesystem::directory_iterator("/dev"))
        if (entry.path().filename().string().starts_with("video")) GTEST_SKIP() << "this machine has a camera";
    TempDir root;
    AppProcess app(root.path());
    app.env.insert("OSTREL_CAMERA_PROBE", "1");
    app.start();
    ASSERT_TRUE(app.process.waitForFinished(20000));
    EXPECT_EQ(app.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.process.exitCode(), 70);
    // The status item comes first (and says when there is no tray); the probe's line is the last one.
    EXPECT_TRUE(app.standardError().ends_with("\nOSTREL_CAMERA_PROBE: start failed deviceNotFound\n"))
        << app.standardError();
}

}  // namespace
}  // namespace ostrel::test
