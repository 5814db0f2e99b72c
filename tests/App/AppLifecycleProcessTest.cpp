// The application as a whole process in end-to-end mode: quitting by a signal saves the day; with the MCP link off
// a filed request is left alone.
#include <gtest/gtest.h>
#include <signal.h>

#include <fmt/format.h>

#include <filesystem>
#include <string>

#include "AppProcess.hpp"
#include "TempDir.hpp"

#include "Domain/Tuning.hpp"
#include "Foundation/RawNames.hpp"
#include "MCPShared/SnakeCase.hpp"

namespace ostrel::test {
namespace {

namespace fs = std::filesystem;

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

}  // namespace
}  // namespace ostrel::test
