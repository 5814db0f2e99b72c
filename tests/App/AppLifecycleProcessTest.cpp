// The application as a whole process: quitting by a signal saves the day the engine ran, and leaves a stored day
// alone when the engine never started; a quit signal at any step of the launch or of the ending ends the program with
// status 0, a second one during the last saves included, and a first launch's model build does not hold the quit back;
// in end-to-end mode, an agent's tuning request filed through the real MCP server is applied with the link on and left
// alone with it off, and a FIFO in the audit log's place holds nothing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <fmt/format.h>

#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "AppProcess.hpp"
#include "SeededDays.hpp"
#include "TempDir.hpp"
#include "TextLines.hpp"

#include "App/BundleInfo.hpp"
#include "App/ModelLocation.hpp"
#include "Domain/Tuning.hpp"
#include "Foundation/OstrelJSON.hpp"
#include "Foundation/RawNames.hpp"
#include "MCPShared/SnakeCase.hpp"
#include "Settings/SettingsFolderLock.hpp"

namespace ostrel::test {
namespace {

namespace fs = std::filesystem;
using OstrelJSON::Json;

// The application in end-to-end mode over its own support folder, with the settings file seeded; started at once
// unless the test has something to arrange first.
struct EndToEndApp {
    explicit EndToEndApp(const std::string& settingsText, bool startNow = true) : app(dir.path()) {
        fs::create_directories(settingsFile.parent_path());
        writeAll(settingsFile, "[General]\n" + settingsText);
        app.env.insert("OSTREL_E2E", "1");
        app.env.insert("OSTREL_SUPPORT_DIR", QString::fromStdString(support.string()));
        if (startNow) app.start();
    }

    TempDir dir;
    fs::path support = dir / "support";
    fs::path settingsFile = dir / "config" / "OstrelPosture" / "OstrelPosture.ini";
    AppProcess app;
};

std::optional<fs::path> dayFile(const fs::path& days) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(days, error))
        if (entry.path().extension() == ".json") return entry.path();
    return std::nullopt;
}

// The application has composed itself up to the MCP link: with the link off, it has written the disabled marker.
bool composed(const EndToEndApp& e2e) {
    return fs::exists(e2e.support / "mcp" / "snapshot.json");
}

TEST(AppLifecycleProcessTest, SigtermQuitsThroughTheQuitPathAndSavesTheDay) {
    EndToEndApp e2e("ostrel.mcpEnabled=false\n");
    ASSERT_TRUE(waitUntil([&] { return composed(e2e); })) << e2e.app.standardError();
    // Without a calibration the engine takes no frames, so only the save on quitting writes today's file.
    ASSERT_FALSE(dayFile(e2e.support / "days").has_value());

    ::kill(static_cast<pid_t>(e2e.app.process.processId()), SIGTERM);
    ASSERT_TRUE(e2e.app.process.waitForFinished(10000));
    EXPECT_EQ(e2e.app.process.exitStatus(), QProcess::NormalExit) << "a signal left the default action in place";
    EXPECT_EQ(e2e.app.process.exitCode(), 0) << e2e.app.standardError();
    EXPECT_TRUE(dayFile(e2e.support / "days").has_value()) << "quitting saved the day";
}

TEST(AppLifecycleProcessTest, QuittingBeforeTheEngineStartedLeavesTheStoredDayAlone) {
    struct Case {
        const char* what;
        std::optional<std::string> settings;
    };
    // The onboarding is unfinished in both, and no camera answer was given, so the engine is built but not started.
    const std::vector<Case> cases = {
        {"a first launch", std::nullopt},
        // A file that cannot be parsed is set aside; the finished onboarding it names is not seen.
        {"settings set aside", "\"\n[General]\nostrel.onboardingCompleted=true\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path settingsFile = dir / "config" / "OstrelPosture" / "OstrelPosture.ini";
        const fs::path support = dir / "data" / "OstrelPosture";
        if (c.settings) {
            fs::create_directories(settingsFile.parent_path());
            writeAll(settingsFile, *c.settings);
        }
        const fs::path today = storeDayBefore(support, 0);
        const std::string stored = readAll(today);

        AppProcess app(dir.path());
        app.start();
        ASSERT_TRUE(waitUntil([&] { return fs::exists(support / "mcp" / "snapshot.json"); }, 60000))
            << app.standardError();
        ::kill(static_cast<pid_t>(app.process.processId()), SIGTERM);
        ASSERT_TRUE(app.process.waitForFinished(10000));
        EXPECT_EQ(app.process.exitCode(), 0) << app.standardError();

        const std::string said = app.standardError();
        EXPECT_EQ(said.find("not saved"), std::string::npos) << said;
        EXPECT_EQ(said.find("OSTREL: set aside " + settingsFile.string()) != std::string::npos, c.settings.has_value())
            << said;
        EXPECT_EQ(readAll(today), stored);
    }
}

// Whether process `pid` has a handler for `signal`, as the kernel shows it.
bool catchesSignal(qint64 pid, int signal) {
    std::ifstream status(fmt::format("/proc/{}/status", pid));
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigCgt:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1u;
    return false;
}

// Waits for `reached` looking again every half millisecond, with the event loop turning: a step of the launch may be
// over in a few milliseconds.
bool awaitClosely(const std::function<bool()>& reached) {
    const QDeadlineTimer deadline(60000);
    while (!reached()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents();
        QThread::usleep(500);
    }
    return true;
}

pid_t pidOf(const AppProcess& app) {
    return static_cast<pid_t>(app.process.processId());
}

// Sends `signal` and waits for the program's end; how long it took.
std::chrono::milliseconds endBy(AppProcess& app, int signal) {
    QElapsedTimer sinceSignal;
    sinceSignal.start();
    ::kill(pidOf(app), signal);
    EXPECT_TRUE(app.process.waitForFinished(60000)) << "the signal did not end the program";
    return std::chrono::milliseconds(sinceSignal.elapsed());
}

// A quit signal that comes at any step of a launch ends the program with status 0: from the moment its handlers are in
// place, first thing in the program, before the application object is made; once the single-instance claim is made,
// beside the data folder's lock; once the event loop runs. Each step is stamped by what shows it from outside, and the
// signal lands wherever the launch has got to by then. A logout as the program starts is a quit like any other.
TEST(AppLifecycleProcessTest, AQuitSignalAtAnyStepOfTheLaunchEndsItWithStatusZero) {
    struct Case {
        const char* step;
        int signal;
        std::function<bool(AppProcess&, const fs::path& root)> reached;
    };
    const Case cases[] = {
        {"its handlers in place", SIGTERM,
         [](AppProcess& app, const fs::path&) { return catchesSignal(pidOf(app), SIGTERM); }},
        {"the single-instance claim made", SIGHUP,
         [](AppProcess&, const fs::path& root) {
             return fs::exists(root / (std::string(BundleInfo::identifier()) + ".lock"));
         }},
        {"the event loop running", SIGINT,
         [](AppProcess& app, const fs::path&) { return app.standardError().find("OSTREL: ") != std::string::npos; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        TempDir dir;
        AppProcess app(dir.path());
        app.start();
        ASSERT_TRUE(app.process.waitForStarted(60000));
        ASSERT_TRUE(awaitClosely([&] { return c.reached(app, dir.path()); })) << app.standardError();
        endBy(app, c.signal);
        EXPECT_EQ(app.process.exitStatus(), QProcess::NormalExit) << "the signal met its default action";
        EXPECT_EQ(app.process.exitCode(), 0) << app.standardError();
    }
}

// Quit signals that come one after another, during the last saves too, neither end the program there nor lose the
// change those saves still hold: here the launch's changes to the settings, held back while another process holds the
// settings folder's lock, land once it lets go, within the saves' own wait at the end.
TEST(AppLifecycleProcessTest, QuitSignalsDuringTheLastSavesNeitherEndTheProgramNorLoseTheChange) {
    EndToEndApp e2e("ostrel.mcpEnabled=false\nostrel.onboardingCompleted=true\n", false);
    const fs::path settingsFolder = e2e.settingsFile.parent_path();
    std::optional<SettingsFolderLock> held;
    auto lock = SettingsFolderLock::take(settingsFolder, std::chrono::milliseconds(0));
    ASSERT_TRUE(lock);
    held.emplace(std::move(lock).value());
    e2e.app.start();
    const std::string waits = "OSTREL: settings file " + e2e.settingsFile.string() +
                              " waits until another process's save in " + settingsFolder.string() +
                              " ends — changes are saved once it has";
    ASSERT_TRUE(waitUntil([&] { return e2e.app.standardError().find(waits) != std::string::npos; }, 60000))
        << e2e.app.standardError();
    ASSERT_TRUE(waitUntil([&] { return composed(e2e); }, 60000)) << e2e.app.standardError();

    // The quit, and another signal every 20 ms until the program has ended. The day the engine saves as its delegate
    // goes comes just before the last saves; the lock is let go half a second after it, which is within the saves'
    // own wait, however late they begin.
    int sent = 1;
    ::kill(pidOf(e2e.app), SIGTERM);
    std::optional<QElapsedTimer> sinceDaySaved;
    while (!e2e.app.process.waitForFinished(20)) {
        if (e2e.app.process.state() == QProcess::NotRunning) break;
        ::kill(pidOf(e2e.app), SIGTERM);
        ++sent;
        if (!sinceDaySaved && dayFile(e2e.support / "days")) sinceDaySaved.emplace().start();
        if (sinceDaySaved && held && sinceDaySaved->elapsed() >= 500) held.reset();
        ASSERT_LT(sent, 60000 / 20) << "the program did not end";
    }
    EXPECT_TRUE(sinceDaySaved.has_value()) << "the quit saved no day";
    EXPECT_EQ(e2e.app.process.exitStatus(), QProcess::NormalExit) << "a signal met its default action";
    EXPECT_EQ(e2e.app.process.exitCode(), 0) << e2e.app.standardError();
    const std::string saved = readAll(e2e.settingsFile);
    EXPECT_NE(saved.find("ostrel.launchedBefore=true"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("ostrel.onboardingCompleted"), std::string::npos) << saved;
    EXPECT_EQ(e2e.app.standardError().find("is not saved"), std::string::npos) << e2e.app.standardError();
}

// The first cache entry of the model that a launch under `cache` builds: a staging folder of the build is in it.
bool buildingModelIn(const fs::path& cache) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(cache, error))
        if (entry.path().filename().string().rfind(".tmp-", 0) == 0) return true;
    return false;
}

// A quit while a first launch builds the model's cache entry, which takes seconds, does not wait for the build: the
// program ends with status 0 and says the model is loaded again at the next launch, which it is, once what the cut
// build left is removed. The quit comes as the build has begun; the composition waits for the engine meanwhile, so
// the event loop is free to take it.
TEST(AppLifecycleProcessTest, AQuitDuringTheModelsFirstBuildDoesNotWaitForIt) {
    const auto model = locateModel(ModelPlaces::forExecutableIn(fs::path(OSTREL_APP_BINARY).parent_path()));
    if (!model) GTEST_SKIP() << "this build has no model";
    TempDir dir;
    const fs::path cache = dir / "data" / "OstrelPosture" / "model-cache";
    const std::string cut = "OSTREL: quit while the posture model was loading — the next launch loads it again";
    const std::string engine = "OSTREL: real model engine (" + model->filename().string() + ")";
    {
        AppProcess first(dir.path());
        first.start();
        ASSERT_TRUE(waitUntil([&] { return buildingModelIn(cache); }, 60000)) << first.standardError();
        ASSERT_EQ(first.standardError().find(engine), std::string::npos)
            << "the build was over: the test proves nothing";
        const auto took = endBy(first, SIGTERM);
        EXPECT_EQ(first.process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(first.process.exitCode(), 0) << first.standardError();
        const std::vector<std::string> said = linesOf(first.standardError());
        EXPECT_EQ(std::count(said.begin(), said.end(), cut), 1) << first.standardError();
        EXPECT_EQ(std::count(said.begin(), said.end(), engine), 0) << first.standardError();
        RecordProperty("quitEndedAfterMs", static_cast<int>(took.count()));
    }
    AppProcess next(dir.path());
    next.start();
    EXPECT_TRUE(waitUntil([&] { return next.standardError().find(engine) != std::string::npos; }, 60000))
        << next.standardError();
    endBy(next, SIGTERM);
    EXPECT_EQ(next.process.exitCode(), 0) << next.standardError();
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(cache)) names.push_back(entry.path().filename().string());
    ASSERT_EQ(names.size(), 1u) << "what the cut build left stayed";
    EXPECT_TRUE(fs::is_regular_file(cache / names[0] / "model.onnx")) << names[0];
}

struct Requested {
    std::string wireKey = snakeCase(rawValue(TuningKey::highFatigue));
    double value = (range(TuningKey::highFatigue).lowerBound + range(TuningKey::highFatigue).upperBound) / 2;
};

TEST(AppLifecycleProcessTest, WithMcpOffAFiledRequestStays) {
    EndToEndApp e2e("ostrel.mcpEnabled=false\nostrel.mcpTuningAutoApprove=true\n");
    // With the link off the application leaves the disabled marker; its appearance says the link is set up.
    ASSERT_TRUE(waitUntil([&] { return composed(e2e); })) << e2e.app.standardError();
    const Requested requested;
    const fs::path request = e2e.support / "mcp" / "inbox" / "7D4E2F0A-1B2C-4D5E-8F90-A1B2C3D4E5F6.json";
    fs::create_directories(request.parent_path());
    writeAll(request, R"({"key":")" + requested.wireKey +
                          R"(","request_id":"7D4E2F0A-1B2C-4D5E-8F90-A1B2C3D4E5F6",)"
                          R"("requested_at":"2026-03-02T09:00:00Z","status":"pending_user_approval","value":)" +
                          fmt::format("{}", requested.value) + "}");
    // Three polls of the inbox.
    waitUntil([] { return false; }, 6500);
    EXPECT_TRUE(fs::exists(request));
    EXPECT_FALSE(fs::exists(e2e.support / "mcp" / "audit.jsonl"));
}

// A FIFO in the audit log's place is refused for what it is: the sweep that expires a request goes on without its
// entry, and the program still ends on SIGTERM. Opened as it was, the log would hold the GUI thread for good.
TEST(AppLifecycleProcessTest, AFifoInTheAuditLogsPlaceNeverHoldsTheProgram) {
    EndToEndApp e2e("ostrel.mcpEnabled=true\n");
    // The end-to-end reset empties the MCP folder at start: the FIFO and the request go in once it has composed.
    ASSERT_TRUE(waitUntil([&] { return composed(e2e); })) << e2e.app.standardError();
    const fs::path audit = e2e.support / "mcp" / "audit.jsonl";
    ASSERT_EQ(::mkfifo(audit.c_str(), 0600), 0);
    const Requested requested;
    const fs::path request = e2e.support / "mcp" / "inbox" / "0C1D2E3F-4A5B-4C6D-8E7F-90A1B2C3D4E5.json";
    fs::create_directories(request.parent_path());
    // Long expired: the sweep writes a "timeout" entry without asking anyone.
    writeAll(request, R"({"key":")" + requested.wireKey + R"(","requested_at":"2020-01-01T00:00:00Z","value":)" +
                          fmt::format("{}", requested.value) + "}");
    // The sweep removes the request only once its audit entry has been written or refused.
    ASSERT_TRUE(waitUntil([&] { return !fs::exists(request); }, 60000)) << e2e.app.standardError();

    ::kill(static_cast<pid_t>(e2e.app.process.processId()), SIGTERM);
    ASSERT_TRUE(e2e.app.process.waitForFinished(30000)) << "SIGTERM did not end the program";
    EXPECT_EQ(e2e.app.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(e2e.app.process.exitCode(), 0) << e2e.app.standardError();
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(audit)));
}

// The real server over the application's support folder, spoken to line by line the way an agent's client does.
class ServerCoprocess {
public:
    explicit ServerCoprocess(const fs::path& support) {
        QProcessEnvironment env;
        env.insert("PATH", "/usr/bin:/bin");
        env.insert("TZ", "UTC");
        env.insert("OSTREL_SUPPORT_DIR", QString::fromStdString(support.string()));
        passSanitizerOptions(env);
        process_.setProcessEnvironment(env);
        process_.setProgram(OSTREL_MCP_BINARY);
        process_.start();
        process_.waitForStarted(5000);
    }
    ~ServerCoprocess() {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(5000)) process_.kill();
    }

    // Sends one request and returns its reply's "result" (null when the reply carries an error or none came).
    Json call(const std::string& method, const Json& params) {
        const int id = ++lastID_;
        const Json request = {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}};
        process_.write(QByteArray::fromStdString(request.dump() + "\n"));
        Json reply;
        waitUntil([&] {
            while (process_.canReadLine()) {
                Json line = Json::parse(process_.readLine().toStdString(), nullptr, false);
                if (line.is_object() && line.value("id", 0) == id) reply = std::move(line);
            }
            return !reply.is_null();
        });
        return reply.is_object() && reply.contains("result") ? reply["result"] : Json();
    }

    // The tunable as posture://config shows it, or null.
    Json tunable(const std::string& wireKey) {
        const Json result = call("resources/read", {{"uri", "posture://config"}});
        if (!result.is_object() || result["contents"].empty()) return Json();
        const Json config = Json::parse(result["contents"][0].value("text", ""), nullptr, false);
        if (!config.is_object() || !config["tunables"].contains(wireKey)) return Json();
        return config["tunables"][wireKey];
    }

private:
    QProcess process_;
    int lastID_ = 0;
};

TEST(AppLifecycleProcessTest, AnAgentsTuningRequestIsAppliedThroughTheRealServer) {
    EndToEndApp e2e("ostrel.mcpEnabled=true\nostrel.mcpTuningAutoApprove=true\n");
    // The end-to-end reset empties the MCP folder at start, so the first snapshot there is the running app's.
    ASSERT_TRUE(waitUntil([&] { return composed(e2e); })) << e2e.app.standardError();

    ServerCoprocess server(e2e.support);
    ASSERT_TRUE(server
                    .call("initialize", {{"protocolVersion", "2024-11-05"},
                                         {"capabilities", Json::object()},
                                         {"clientInfo", {{"name", "e2e"}, {"version", "1"}}}})
                    .is_object());
    const Requested requested;
    ASSERT_NE(server.tunable(requested.wireKey).value("value", 0.0), requested.value) << "the test would prove nothing";
    const Json filed = server.call(
        "tools/call",
        {{"name", "request_tuning_change"}, {"arguments", {{"key", requested.wireKey}, {"value", requested.value}}}});
    ASSERT_TRUE(filed.is_object()) << "the server refused the request";

    const fs::path inbox = e2e.support / "mcp" / "inbox";
    const fs::path audit = e2e.support / "mcp" / "audit.jsonl";
    ASSERT_TRUE(waitUntil([&] { return fs::exists(audit) && fs::is_empty(inbox); })) << e2e.app.standardError();
    const std::string lines = readAll(audit);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1) << lines;
    const Json entry = Json::parse(lines, nullptr, false);
    EXPECT_EQ(entry.value("key", ""), requested.wireKey);
    EXPECT_EQ(entry.value("mode", ""), "auto");
    EXPECT_TRUE(entry.value("approved", false));
    EXPECT_EQ(modeOf(audit), 0600u);

    // The applied tuning reaches the agent with the next snapshot.
    Json shown;
    EXPECT_TRUE(waitUntil([&] {
        shown = server.tunable(requested.wireKey);
        return shown.value("source", "") == "mcp";
    })) << shown.dump();
    EXPECT_EQ(shown.value("value", 0.0), requested.value);
}

}  // namespace
}  // namespace ostrel::test
