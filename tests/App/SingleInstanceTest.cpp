#include "App/SingleInstance.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <filesystem>

#include "App/BundleInfo.hpp"
#include "App/LaunchMode.hpp"
#include "AppProcess.hpp"
#include "TempDir.hpp"

namespace ostrel {
namespace {

using test::AppProcess;
using test::modeOf;
using test::waitUntil;

namespace fs = std::filesystem;

bool isSocket(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

std::string yieldLine(qint64 pid) {
    return fmt::format("OSTREL: already running (pid {}) — yielding\n", pid);
}

// Counts the holder's re-open requests.
struct Activations {
    explicit Activations(SingleInstance& instance) {
        QObject::connect(&instance, &SingleInstance::activateRequested, [this] { ++count; });
    }
    int count = 0;
};

TEST(SingleInstanceTest, FirstClaimHoldsTheLockAndServesTheSocket) {
    test::TempDir dir;
    SingleInstance first(dir.path(), "app.example.test");
    SingleInstance second(dir.path(), "app.example.test");
    ASSERT_EQ(first.claim(), SingleInstance::Claim::ours);
    EXPECT_EQ(second.claim(), SingleInstance::Claim::heldElsewhere);
    EXPECT_EQ(first.lockPath(), dir.path() / "app.example.test.lock");
    EXPECT_EQ(modeOf(first.lockPath()), 0600u);
    EXPECT_TRUE(isSocket(first.socketPath()));
    EXPECT_EQ(first.socketPath(), dir.path() / "app.example.test.sock");
}

TEST(SingleInstanceTest, HolderReplacesALeftoverSocketAndAnswersActivation) {
    test::TempDir dir;
    test::writeAll(dir / "app.example.test.sock", "left by a copy that crashed");
    SingleInstance holder(dir.path(), "app.example.test");
    Activations activations(holder);
    ASSERT_EQ(holder.claim(), SingleInstance::Claim::ours);

    SingleInstance later(dir.path(), "app.example.test");
    ASSERT_EQ(later.claim(), SingleInstance::Claim::heldElsewhere);
    EXPECT_EQ(later.activateRunningCopy(), ::getpid());
    ASSERT_TRUE(waitUntil([&] { return activations.count > 0; }));
    EXPECT_EQ(activations.count, 1);
}

TEST(SingleInstanceTest, LockIsNeverTakenThroughALink) {
    test::TempDir dir;
    test::writeAll(dir / "target", "someone else's file");
    fs::create_symlink(dir / "target", dir / "app.example.test.lock");
    SingleInstance instance(dir.path(), "app.example.test");
    EXPECT_EQ(instance.claim(), SingleInstance::Claim::unavailable);
    EXPECT_EQ(test::readAll(dir / "target"), "someone else's file");
    EXPECT_FALSE(fs::exists(dir / "app.example.test.sock"));
}

TEST(SingleInstanceTest, FolderIsTheRuntimeFolderElseAPrivateRunFolderInSupport) {
    test::TempDir dir;
    fs::create_directories(dir / "runtime");
    const Environment withRuntime{{"XDG_RUNTIME_DIR", (dir / "runtime").string()},
                                  {"OSTREL_SUPPORT_DIR", (dir / "support").string()}};
    EXPECT_EQ(singleInstanceFolder(lookupIn(withRuntime)), dir / "runtime");
    EXPECT_FALSE(fs::exists(dir / "support"));

    for (const char* runtime : {"", "relative/runtime", "/no/such/runtime"}) {
        SCOPED_TRACE(runtime);
        const Environment env{{"XDG_RUNTIME_DIR", runtime}, {"OSTREL_SUPPORT_DIR", (dir / "support").string()}};
        EXPECT_EQ(singleInstanceFolder(lookupIn(env)), dir / "support" / "run");
        EXPECT_EQ(modeOf(dir / "support" / "run"), 0700u);
    }
}

// A first program that holds the lock and serves its socket, and a second one started after it in the same folders.
struct SingleInstanceProgramsTest : ::testing::Test {
    void SetUp() override {
        first.start();
        ASSERT_TRUE(first.process.waitForStarted(5000));
        ASSERT_TRUE(waitUntil([&] { return fs::exists(socket); }));
    }
    // Starts the second program and waits for it to end.
    void runSecond(int limitMs) {
        second.start();
        ASSERT_TRUE(second.process.waitForFinished(limitMs));
        EXPECT_EQ(second.process.exitStatus(), QProcess::NormalExit);
    }

    test::TempDir dir;
    const fs::path socket = dir / fmt::format("{}.sock", BundleInfo::identifier());
    AppProcess first{dir.path()};
    AppProcess second{dir.path()};
};

TEST_F(SingleInstanceProgramsTest, SecondProgramYieldsToTheRunningOne) {
    runSecond(10000);
    EXPECT_EQ(second.process.exitCode(), 0);
    // The yield line is all the second copy says: it quits before any status item exists.
    EXPECT_EQ(second.process.readAllStandardError().toStdString(), yieldLine(first.process.processId()));
    EXPECT_EQ(first.process.state(), QProcess::Running);
}

TEST_F(SingleInstanceProgramsTest, SecondProgramNeverStartsWhileAnUnreachableCopyHoldsTheLock) {
    fs::remove(socket);
    // It waits out its patience for the socket, then gives up.
    runSecond(15000);
    EXPECT_EQ(second.process.exitCode(), 1);
    const fs::path lock = dir / fmt::format("{}.lock", BundleInfo::identifier());
    EXPECT_EQ(second.process.readAllStandardError().toStdString(),
              fmt::format("OSTREL: another copy holds {} but does not answer — not starting\n", lock.string()));
    EXPECT_EQ(first.process.state(), QProcess::Running);
}

TEST(SingleInstanceTest, RunningCopyIsAskedToReopenByTheYieldingProgram) {
    test::TempDir dir;
    SingleInstance holder(dir.path(), BundleInfo::identifier());
    Activations activations(holder);
    ASSERT_EQ(holder.claim(), SingleInstance::Claim::ours);

    AppProcess later(dir.path());
    later.start();
    ASSERT_TRUE(later.process.waitForFinished(10000));
    EXPECT_EQ(later.process.exitCode(), 0);
    EXPECT_EQ(later.process.readAllStandardError().toStdString(), yieldLine(::getpid()));
    ASSERT_TRUE(waitUntil([&] { return activations.count > 0; }));
    EXPECT_EQ(activations.count, 1);
}

}  // namespace
}  // namespace ostrel
