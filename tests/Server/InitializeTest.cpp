/*
 * Tests the server's answer to initialize, each call being its own server run through the fixture,
 * which adds "jsonrpc" and the ids 1, 2, and so on. The reply is checked as exact text, members in
 * sorted order. protocolVersion is echoed when it is a string and otherwise falls back to the
 * default. serverInfo.version comes from a snapshot that is fresh and not disabled, else it is
 * "unknown".
 */
#include <functional>

#include "ServerFixture.hpp"

namespace ostrel {
namespace {

using test::Json;

class InitializeTest : public test::ServerFixture {
protected:
    // Leaves out "jsonrpc" and "id", since call adds both. A null `params` leaves out the "params"
    // member entirely, which is the first case below.
    static Json initialize(Json params) {
        Json request = {{"method", "initialize"}};
        if (!params.is_null()) request["params"] = std::move(params);
        return request;
    }
};

TEST_F(InitializeTest, AnswersIdentityAndCapabilitiesAsOneLine) {
    test::ServerRun run = test::runServer(
        R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2024-11-05","capabilities":{},"clientInfo":{"name":"c","version":"1"}}})"
        "\n",
        test::withSupport(dir.path()));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, R"({"id":0,"jsonrpc":"2.0","result":{"capabilities":{"resources":{},"tools":{}},)"
                       R"("protocolVersion":"2024-11-05","serverInfo":{"name":"ostrel-posture","version":"unknown"}}})"
                       "\n");
}

TEST_F(InitializeTest, EchoesAnyProtocolVersionTextElseTheDefault) {
    struct Case {
        Json params;
        const char* version;
    };
    // Any string is echoed verbatim, even an empty one or one that is no date. A number or null
    // gives the default, just as missing params or an empty object do.
    const Case cases[] = {
        {nullptr, "2024-11-05"},
        {Json::object(), "2024-11-05"},
        {{{"protocolVersion", "2025-06-18"}}, "2025-06-18"},
        {{{"protocolVersion", "1999-01-01/x"}}, "1999-01-01/x"},
        {{{"protocolVersion", ""}}, ""},
        {{{"protocolVersion", 20241105}}, "2024-11-05"},
        {{{"protocolVersion", nullptr}}, "2024-11-05"},
    };
    std::vector<Json> requests;
    for (const auto& c : cases) requests.push_back(initialize(c.params));
    // The inner braces hold two plain strings, not pairs, so "params" becomes a two-element array
    // rather than an object.
    requests.push_back({{"method", "initialize"}, {"params", {"protocolVersion", "2025-06-18"}}});
    // A single server run answers every request, so replies[i] belongs to cases[i] and the extra
    // request is the last reply.
    auto replies = call(requests);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].params.dump());
        EXPECT_EQ(replies[i]["result"]["protocolVersion"], cases[i].version);
    }
    EXPECT_EQ(replies.back()["result"]["protocolVersion"], "2024-11-05");  // params that are no object
}

TEST_F(InitializeTest, VersionIsTheFreshSnapshotsAppVersionElseUnknown) {
    struct Case {
        const char* name;
        std::function<void()> prepare;
        const char* version;
    };
    // The cases share one folder and nothing removes the snapshot between them, so "no snapshot"
    // must run first. Each later case overwrites the file the one before left.
    const Case cases[] = {
        {"no snapshot", [] {}, "unknown"},
        {"fresh", [&] { writeSnapshot(test::monitoringExample()); }, "1.3.0"},
        {"stale", [&] { writeSnapshot(test::monitoringExample(), 11); }, "unknown"},
        {"disabled", [&] { ASSERT_TRUE(writeMCPDisabledMarker(snapshotFile())); }, "unknown"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each callOne starts a new server, which sees the file exactly as this case left it.
        c.prepare();
        EXPECT_EQ(callOne(initialize(nullptr))["result"]["serverInfo"],
                  (Json{{"name", "ostrel-posture"}, {"version", c.version}}));
    }
}

}  // namespace
}  // namespace ostrel
