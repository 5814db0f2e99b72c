#include "App/SingleInstance.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "App/BundleInfo.hpp"
#include "App/DataFolderLock.hpp"
#include "App/LaunchMode.hpp"
#include "AppProcess.hpp"
#include "SeededDays.hpp"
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

// The data folder of programs under `root`, with the onboarding done so that the engine starts at launch.
fs::path engineDataFolder(const fs::path& root) {
    const fs::path settings = root / "config" / "OstrelPosture" / "OstrelPosture.ini";
    fs::create_directories(settings.parent_path());
    test::writeAll(settings, "[General]\nostrel.onboardingCompleted=true\n");
    return root / "data" / "OstrelPosture";
}

std::string refusedLine(const fs::path& support) {
    return fmt::format("OSTREL: another copy runs on the data folder {} (it holds {}) — not starting\n",
                       support.string(), dataFolderLockPath(support).string());
}

// The composition's line on which engine runs.
bool saysWhichEngineRuns(const std::string& standardError) {
    for (const char* line : {"OSTREL: real model engine (", "OSTREL: no model — simulated engine\n",
                             "OSTREL: model load failed — simulated fallback\n"}) {
        if (standardError.find(line) != std::string::npos) return true;
    }
    return false;
}

// Waits until the program says which engine runs or ends; true when it runs on with its engine.
bool runsItsEngine(AppProcess& app) {
    waitUntil([&] { return saysWhichEngineRuns(app.standardError()) || app.process.state() == QProcess::NotRunning; },
              60000);
    return saysWhichEngineRuns(app.standardError()) && app.process.state() == QProcess::Running;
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

// Copies that find different runtime folders never see each other's single-instance lock; the data folder's lock
// keeps the later engine out all the same.
TEST(SingleInstanceTest, OneEngineRunsPerDataFolderWhateverTheRuntimeFolder) {
    test::TempDir dir;
    const fs::path support = engineDataFolder(dir.path());
    auto runtimeFolder = [&](const char* name) {
        fs::create_directories(dir / name);
        fs::permissions(dir / name, fs::perms::owner_all);
        return QString::fromStdString((dir / name).string());
    };

    AppProcess first(dir.path());
    first.env.insert("XDG_RUNTIME_DIR", runtimeFolder("runtime-1"));
    first.start();
    ASSERT_TRUE(waitUntil([&] { return fs::exists(support / "mcp" / "snapshot.json"); }, 60000))
        << first.standardError();

    const fs::path lock = dataFolderLockPath(support);
    const std::string refused = refusedLine(support);
    const struct {
        const char* what;
        const char* runtime;  // none: the single-instance lock goes into the data folder's `run`
        const char* fixture;  // a fixture starts no engine and needs no data lock
        int exitCode;
    } seconds[] = {
        {"another runtime folder", "runtime-2", nullptr, 1},
        {"no runtime folder", nullptr, nullptr, 1},
        {"a fixture", "runtime-3", "menubar-watch", 0},
    };
    for (const auto& run : seconds) {
        SCOPED_TRACE(run.what);
        AppProcess second(dir.path());
        if (run.runtime)
            second.env.insert("XDG_RUNTIME_DIR", runtimeFolder(run.runtime));
        else
            second.env.remove("XDG_RUNTIME_DIR");
        if (run.fixture) {
            second.env.insert("OSTREL_FIXTURE", run.fixture);
            second.env.insert("OSTREL_FIXTURE_PNG", QString::fromStdString((dir / "shots").string()));
        }
        second.start();
        ASSERT_TRUE(second.process.waitForFinished(20000));
        EXPECT_EQ(second.process.exitCode(), run.exitCode) << second.standardError();
        EXPECT_EQ(second.standardError().find(refused) != std::string::npos, run.exitCode == 1)
            << second.standardError();
    }
    EXPECT_EQ(modeOf(lock), 0600u);

    // The first engine ran on undisturbed: quitting saves its day.
    ASSERT_EQ(first.process.state(), QProcess::Running) << first.standardError();
    ::kill(static_cast<pid_t>(first.process.processId()), SIGTERM);
    ASSERT_TRUE(first.process.waitForFinished(10000));
    EXPECT_EQ(first.process.exitCode(), 0) << first.standardError();
    EXPECT_TRUE(fs::exists(support / "days") && !fs::is_empty(support / "days")) << first.standardError();
    EXPECT_EQ(first.standardError().find("not saved"), std::string::npos) << first.standardError();
}

// A copy with a diagnostic switch or a test runner's variable runs beside the engine, on its runtime and data
// folders alike; the end-to-end run, which empties the data folder, keeps out while another engine holds it.
TEST(SingleInstanceTest, CopiesThatLiftTheRuleRunBesideAnEngineButTheEndToEndRunKeepsOut) {
    test::TempDir dir;
    const fs::path support = engineDataFolder(dir.path());
    AppProcess first(dir.path());
    first.start();
    ASSERT_TRUE(runsItsEngine(first)) << first.standardError();

    const struct {
        const char* name;
        const char* value;
        bool runsBeside;
    } seconds[] = {
        {"OSTREL_E2E", "0", true},
        {"OSTREL_TEST", "1", true},
        {"OSTREL_E2E", "1", false},
    };
    for (const auto& run : seconds) {
        SCOPED_TRACE(fmt::format("{}={}", run.name, run.value));
        AppProcess second(dir.path());
        second.env.insert(run.name, run.value);
        second.start();
        if (run.runsBeside) {
            EXPECT_TRUE(runsItsEngine(second)) << second.standardError();
        } else {
            ASSERT_TRUE(second.process.waitForFinished(20000));
            EXPECT_EQ(second.process.exitCode(), 1);
        }
        EXPECT_EQ(second.standardError().find(refusedLine(support)) != std::string::npos, !run.runsBeside)
            << second.standardError();
    }
    EXPECT_EQ(first.process.state(), QProcess::Running) << first.standardError();
}

// Nobody can tell whether another copy runs on a folder whose lock cannot be made: an engine starts all the same,
// the end-to-end run, which would empty the folder under it, does not.
TEST(SingleInstanceTest, WithoutTheDataFolderLockAnEngineRunsButTheEndToEndRunDoesNotStart) {
    test::TempDir dir;
    const fs::path support = engineDataFolder(dir.path());
    const fs::path day = test::storeDayBefore(support, 3);
    const fs::path lock = dataFolderLockPath(support);
    fs::create_directories(lock);
    auto line = [&](std::string_view outcome) {
        return fmt::format("OSTREL: cannot lock the data folder {} (cannot open {}: {}) — {}\n", support.string(),
                           lock.string(), std::strerror(EISDIR), outcome);
    };

    AppProcess first(dir.path());
    first.start();
    ASSERT_TRUE(runsItsEngine(first)) << first.standardError();
    EXPECT_NE(first.standardError().find(line("starting without the lock")), std::string::npos)
        << first.standardError();

    const std::string dayBefore = test::readAll(day);
    AppProcess endToEnd(dir.path());
    endToEnd.env.insert("OSTREL_E2E", "1");
    endToEnd.start();
    ASSERT_TRUE(endToEnd.process.waitForFinished(20000));
    EXPECT_EQ(endToEnd.process.exitCode(), 1);
    EXPECT_EQ(endToEnd.standardError(), line("not starting, since the end-to-end mode empties it"));
    EXPECT_EQ(test::readAll(day), dayBefore);
    EXPECT_EQ(first.process.state(), QProcess::Running) << first.standardError();
}

}  // namespace
}  // namespace ostrel
