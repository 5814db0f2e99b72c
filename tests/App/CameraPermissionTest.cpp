/*
 * Checks camera permission built from a consent callable, a worker executor and a scripted camera:
 * the answer follows consent at once, while a device check queued on the worker may later change
 * it and emit changed.
 */
#include "App/CameraPermission.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cerrno>
#include <memory>

#include "../Devices/FakeCamera.hpp"

namespace ostrel {
namespace {

// Shared fixture: two fake video nodes, a manual clock and executor so queued jobs run only when
// settled, and a consent flag the permission reads through a lambda.
struct PermissionRig {
    PermissionRig() { camera->nodes = {{"/dev/video0", 0, "cam-a"}, {"/dev/video1", 1, "cam-b"}}; }
    // Runs the queued device checks and hands their results back to the GUI thread.
    void settle() {
        worker.runUntilIdle();
        QCoreApplication::processEvents();
    }
    FakeClock clock;
    ManualExecutor worker{clock};
    std::shared_ptr<test::FakeCamera> camera = std::make_shared<test::FakeCamera>();
    bool consent = false;
};

TEST(CameraPermissionTest, WithoutConsentNoDeviceIsTouched) {
    PermissionRig rig;
    CameraPermission permission([&] { return rig.consent; }, rig.worker, rig.camera);
    EXPECT_FALSE(permission.authorized());
    // With consent false, asking for the answer queues no job on the worker.
    EXPECT_EQ(rig.worker.pendingJobs(), 0u);
}

TEST(CameraPermissionTest, DeviceCheckRunsOnTheWorkerAndReportsATurnaround) {
    struct Case {
        const char* name;
        int refusal;  // of both nodes; 0 = they open
        bool answer;
        int changes;
    };
    // When both nodes refuse with EACCES, the check turns the answer from true to false, so
    // changed fires once; nodes that open confirm true and fire nothing.
    const Case cases[] = {{"nodes open", 0, true, 0}, {"every node refuses", EACCES, false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PermissionRig rig;
        if (c.refusal) rig.camera->probeErrors = {{"/dev/video0", c.refusal}, {"/dev/video1", c.refusal}};
        CameraPermission permission([&] { return rig.consent; }, rig.worker, rig.camera);
        int changes = 0;
        QObject::connect(&permission, &CameraPermission::changed, [&] { ++changes; });

        // The user consents: the answer is there at once, the check follows on the worker.
        rig.consent = true;
        EXPECT_TRUE(permission.authorized());
        EXPECT_TRUE(permission.authorized());
        EXPECT_EQ(rig.worker.pendingJobs(), 1u) << "one check at a time";
        rig.settle();
        EXPECT_EQ(changes, c.changes);
        EXPECT_EQ(permission.authorized(), c.answer);
        // A second settle runs any further queued check, and the count must stay where it was.
        rig.settle();
        EXPECT_EQ(changes, c.changes) << "a check with the same answer reports nothing";
    }
}

}  // namespace
}  // namespace ostrel
