// The application as a whole process: quitting by a signal saves the day the engine ran, and leaves a stored day
// alone when the engine never started; in end-to-end mode, an agent's tuning request filed through the real MCP
// server is applied with the link on and left alone with it off, and a FIFO in the audit log's place holds nothing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <fmt/format.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "AppProcess.hpp"
#include "SeededDays.hpp"
#include "TempDir.hpp"

#include "Domain/Tuning.hpp"
#include "Foundation/OstrelJSON.hpp"
#include "Foundation/RawNames.hpp"
#include "MCPShared/SnakeCase.hpp"

namespace ostrel::test {
namespace {

namespace fs = std::filesystem;
using OstrelJSON::Json;

// The application in end-to-end mode over its own support folder, with the settings file seeded.
struct EndToEndApp {
    explicit EndToEndApp(const std::string& settingsText) : app(dir.path()) {
        fs::create_directories(settingsFile.parent_path());
        writeAll(settingsFile, "[General]\n" + settingsText);
        app.env.insert("OSTREL_E2E", "1");
        app.env.insert("OSTREL_SUPPORT_DIR", QString::fromStdString(support.string()));
        app.start();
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
