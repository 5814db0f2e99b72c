/*
 * Tests the model that compares the camera and display setup recorded at calibration with the
 * current one and reports a mismatch. Settings live in a temporary file, and the current facts
 * come from callables the test controls. An optional worker moves camera queries off the calling
 * thread, and their answers are applied when posted events run. A report callback receives true
 * when a mismatch appears and false when it clears.
 */
#include "Calibration/ContextHintModel.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "../Devices/FakeCamera.hpp"
#include "Foundation/Executor.hpp"
#include "Settings/AppSettings.hpp"
#include "Settings/SettingsStore.hpp"
#include "TempDir.hpp"

namespace ostrel {
namespace {

using Opt = std::optional<std::string>;

// A hint model over settings in a temporary file and current facts the test sets.
struct HintRig {
    // Members are built in declaration order, so dir, settings, camera and displays exist before
    // hint; the lambdas read camera and displays through this each time they are called.
    HintRig()
        : settings(openSettingsFile(QString::fromStdString((dir.path() / "settings.ini").string()))),
          hint(std::nullopt, settings, [this](bool active) { reports.push_back(active); },
               {.cameraID = [this] { return camera; }, .displaySignature = [this] { return displays; }}) {}

    test::TempDir dir;
    AppSettings settings;
    Opt camera;
    Opt displays;
    std::vector<bool> reports;
    ContextHintModel hint;
};

TEST(ContextHintModelTest, RecordedAgainstCurrentFacts) {
    struct Case {
        const char* name;
        Opt recordedCamera, recordedDisplays, currentCamera, currentDisplays;
        std::optional<ContextMismatch> expected;
    };
    // Camera takes precedence: a changed camera is reported even when the displays changed too.
    // Displays are compared only when the camera matches or is absent now, and no recording or no
    // current screens yields no mismatch.
    const Case cases[] = {
        {"nothing recorded", {}, {}, "cam-b", "A:1:0", std::nullopt},
        {"camera changed", "cam-a", "A:1:0", "cam-b", "A:1:0", ContextMismatch::cameraChanged},
        {"camera hides a display change", "cam-a", "A:1:0", "cam-b", "B:2:0", ContextMismatch::cameraChanged},
        {"no camera now: displays count", "cam-a", "A:1:0", {}, "A:1:0|B:2:0", ContextMismatch::displayChanged},
        {"same camera, display added", "cam-a", "A:1:0", "cam-a", "A:1:0|B:2:0", ContextMismatch::displayChanged},
        {"no screens now", "cam-a", "A:1:0", "cam-a", {}, std::nullopt},
        {"all the same", "cam-a", "A:1:0", "cam-a", "A:1:0", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HintRig rig;
        rig.settings.setCalibrationCameraID(c.recordedCamera);
        rig.settings.setCalibrationDisplaySignature(c.recordedDisplays);
        rig.camera = c.currentCamera;
        rig.displays = c.currentDisplays;
        rig.hint.reevaluate();
        EXPECT_EQ(rig.hint.mismatch(), c.expected);
        // A mismatch is reported once, as true; no mismatch means no report at all, since nothing
        // was active before.
        EXPECT_EQ(rig.reports, c.expected ? std::vector<bool>{true} : std::vector<bool>{});
    }
}

TEST(ContextHintModelTest, ActiveChangesAlternateAndRecordingClears) {
    HintRig rig;
    rig.camera = "cam-a";
    rig.displays = "A:1:1";
    rig.hint.recordCalibrationContext();
    EXPECT_EQ(rig.settings.calibrationCameraID(), "cam-a");
    EXPECT_EQ(rig.settings.calibrationDisplaySignature(), "A:1:1");
    EXPECT_EQ(rig.hint.mismatch(), std::nullopt);  // recording alone evaluates nothing

    rig.displays = "A:1:1|B:2:0";
    rig.hint.reevaluate();
    EXPECT_EQ(rig.hint.mismatch(), ContextMismatch::displayChanged);
    rig.camera = "cam-b";
    rig.hint.reevaluate();
    EXPECT_EQ(rig.hint.mismatch(), ContextMismatch::cameraChanged);
    rig.camera = "cam-a";
    rig.displays = "A:1:1";
    rig.hint.reevaluate();
    EXPECT_EQ(rig.hint.mismatch(), std::nullopt);
    rig.camera = "cam-c";
    rig.hint.reevaluate();
    rig.hint.recordCalibrationContext();
    rig.hint.reevaluate();
    EXPECT_EQ(rig.hint.mismatch(), std::nullopt);
    // Reports come only when the active state flips: display then camera mismatch stay active (one
    // true), matching clears it (false), cam-c sets it (true), and recording cam-c then
    // re-evaluating clears it (false).
    EXPECT_EQ(rig.reports, (std::vector<bool>{true, false, true, false}));
}

TEST(ContextHintModelTest, TheCameraIsAskedOnTheWorkerAndRequestsKeepTheirOrder) {
    test::TempDir dir;
    AppSettings settings(openSettingsFile(QString::fromStdString((dir.path() / "settings.ini").string())));
    FakeClock clock;
    ManualExecutor worker(clock);
    Opt camera = "cam-a";
    int cameraQueries = 0;
    std::vector<bool> reports;
    ContextHintModel hint(std::nullopt, settings, [&](bool active) { reports.push_back(active); },
                          {.cameraID =
                               [&] {
                                   ++cameraQueries;
                                   return camera;
                               },
                           .displaySignature = [] { return Opt("A:1:0"); },
                           .cameraWorker = &worker});

    // An older calibration's camera, then a recording and a re-check: nothing is asked on the calling thread.
    settings.setCalibrationCameraID("cam-z");
    hint.recordCalibrationContext();
    camera = "cam-b";
    hint.reevaluate();
    EXPECT_EQ(cameraQueries, 0);
    // Recording is deferred too: the stored camera keeps its old value until the worker's answer
    // is applied.
    EXPECT_EQ(settings.calibrationCameraID(), "cam-z");

    // The worker asks the camera; the answers land on the GUI thread in the order asked for.
    worker.runUntilIdle();
    // Two queries run on the worker, one for the recording and one for the re-check.
    EXPECT_EQ(cameraQueries, 2);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(settings.calibrationCameraID(), "cam-b");
    EXPECT_EQ(settings.calibrationDisplaySignature(), "A:1:0");
    // Both answers were cam-b and were applied in the order asked, so the re-check compares
    // against the new recording and finds no mismatch.
    EXPECT_EQ(hint.mismatch(), std::nullopt);

    camera = "cam-c";
    hint.reevaluate();
    worker.runUntilIdle();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(hint.mismatch(), ContextMismatch::cameraChanged);
    // Only the cam-c change ever activated the hint, so a single true is reported.
    EXPECT_EQ(reports, std::vector<bool>{true});
}

TEST(ContextHintModelTest, AnAnswerForAHintThatIsGoneIsDropped) {
    test::TempDir dir;
    AppSettings settings(openSettingsFile(QString::fromStdString((dir.path() / "settings.ini").string())));
    FakeClock clock;
    ManualExecutor worker(clock);
    int reports = 0;
    {
        // The model is destroyed before its queued camera query runs; the answer arriving
        // afterwards must not reach the report callback.
        ContextHintModel hint(std::nullopt, settings, [&](bool) { ++reports; },
                              {.cameraID = [] { return Opt("cam-a"); }, .cameraWorker = &worker});
        settings.setCalibrationCameraID("cam-z");
        hint.reevaluate();
    }
    worker.runUntilIdle();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(reports, 0);
}

TEST(ContextHintModelTest, DisplaySignatures) {
    struct Case {
        const char* name;
        std::vector<ScreenDescription> screens;
        Opt expected;
    };
    // Each screen becomes manufacturer:model:flag, with flag 1 for the eDP-1 connector here, and
    // the parts are sorted as strings ("10" before "9") and joined with '|'. A screen with neither
    // manufacturer nor model is left out, and a lone screen without a connector name or an empty
    // list gives no signature.
    const Case cases[] = {
        {"two parts join sorted", {{"9", "5", "HDMI-1"}, {"10", "5", "DP-1"}}, "10:5:0|9:5:0"},
        {"built-in flag", {{"BOE", "0x0a1c", "eDP-1"}, {"Dell", "U2720Q", "DP-2"}}, "BOE:0x0a1c:1|Dell:U2720Q:0"},
        {"order does not matter",
         {{"Dell", "U2720Q", "DP-2"}, {"BOE", "0x0a1c", "eDP-1"}},
         "BOE:0x0a1c:1|Dell:U2720Q:0"},
        {"neither manufacturer nor model", {{"", "", "DP-1"}, {"Dell", "", "DP-2"}}, "Dell::0"},
        {"no connector name", {{"Dell", "U2720Q", ""}}, std::nullopt},
        {"no screens", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ContextHintModel::displaySignature(c.screens), c.expected);
    }
}

TEST(ContextHintModelTest, CameraIsTheLowestNumberedNode) {
    test::FakeCamera camera;
    EXPECT_EQ(ContextHintModel::cameraID(camera), std::nullopt);
    camera.nodes = {{"/dev/video4", 4, "usb-cam"}, {"/dev/video0", 0, "built-in"}};
    // The ID comes from the node with the lowest index, not the first one listed, and no nodes
    // give no ID.
    EXPECT_EQ(ContextHintModel::cameraID(camera), "built-in");
}

}  // namespace
}  // namespace ostrel
