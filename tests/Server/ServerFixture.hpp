#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../MCPShared/SnapshotExamples.hpp"
#include "Foundation/Clock.hpp"
#include "Foundation/OstrelJSON.hpp"
#include "MCPShared/SnapshotFile.hpp"
#include "ServerProcess.hpp"
#include "TempDir.hpp"

// A temporary support folder, the files the application would leave in it, and one server run per call.
namespace ostrel::test {

using Json = OstrelJSON::Json;

class ServerFixture : public ::testing::Test {
protected:
    std::filesystem::path snapshotFile() const { return mcpSnapshotPath(dir.path()); }

    // The snapshot as the application writes it, built `ageS` seconds ago.
    MCPSnapshot writeSnapshot(MCPSnapshot snapshot, double ageS = 0) {
        snapshot.updatedAt = addSeconds(SystemClock::shared().now(), -ageS);
        EXPECT_TRUE(writeMCPSnapshot(snapshot, snapshotFile()));
        return snapshot;
    }
    void writeSnapshotText(const std::string& text) {
        std::filesystem::create_directories(snapshotFile().parent_path());
        writeAll(snapshotFile(), text);
    }

    // Sends the requests with the ids 1, 2, ... in one server run and returns the parsed replies.
    std::vector<Json> call(const std::vector<Json>& requests, ServerOptions options = {}) {
        if (options.env.empty()) options = withSupport(dir.path());
        std::string input;
        for (std::size_t i = 0; i < requests.size(); ++i) {
            Json request = requests[i];
            request["jsonrpc"] = "2.0";
            request["id"] = i + 1;
            input += request.dump() + "\n";
        }
        ServerRun run = runServer(input, options);
        EXPECT_EQ(run.status, 0) << run.err;
        std::vector<Json> replies;
        for (const auto& line : run.lines()) replies.push_back(Json::parse(line));
        EXPECT_EQ(replies.size(), requests.size()) << run.out;
        for (std::size_t i = 0; i < replies.size(); ++i) EXPECT_EQ(replies[i]["id"], i + 1);
        replies.resize(requests.size());
        return replies;
    }
    Json callOne(const Json& request) { return call({request})[0]; }

    static Json read(const std::string& uri) { return {{"method", "resources/read"}, {"params", {{"uri", uri}}}}; }
    static Json tool(const std::string& name, Json args = nullptr) {
        Json params = {{"name", name}};
        if (!args.is_null()) params["arguments"] = std::move(args);
        return {{"method", "tools/call"}, {"params", std::move(params)}};
    }

    // The body text of a successful read, after checking its envelope.
    static std::string bodyOf(const Json& reply, const std::string& uri) {
        const Json& contents = reply["result"]["contents"];
        EXPECT_EQ(contents.size(), 1u) << reply;
        if (contents.size() != 1) return {};
        EXPECT_EQ(contents[0]["uri"], uri);
        EXPECT_EQ(contents[0]["mimeType"], "application/json");
        EXPECT_EQ(contents[0].size(), 3u);
        return contents[0]["text"].get<std::string>();
    }
    // The text of a tool result, after checking its form.
    static std::string toolTextOf(const Json& reply) {
        const Json& content = reply["result"]["content"];
        EXPECT_EQ(content.size(), 1u) << reply;
        if (content.size() != 1) return {};
        EXPECT_EQ(content[0]["type"], "text");
        EXPECT_EQ(reply["result"].size(), 1u);
        return content[0]["text"].get<std::string>();
    }
    // {"code":..,"message":..[,"data":..]} of a failed reply.
    static Json errorOf(const Json& reply) {
        EXPECT_FALSE(reply.contains("result")) << reply;
        return reply.value("error", Json());
    }

    TempDir dir;
};

}  // namespace ostrel::test
