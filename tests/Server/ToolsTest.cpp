#include <algorithm>
#include <set>

#include "Foundation/Uuid.hpp"
#include "ServerFixture.hpp"

namespace ostrel {
namespace {

namespace fs = std::filesystem;
using test::Json;
using test::modeOf;

// The nine tuning keys in the order the server lists them. The same array is the enum of both key
// schemas and the allowed_keys of every invalid_tuning error, so a key the server adds or reorders
// must change here in the same place.
const Json wireNames = {"personal_threshold_kg",  "ema_half_life_s",     "fatigue_floor_kg",
                        "daily_fatigue_capacity", "recovery_per_min",    "high_fatigue",
                        "heavy_enter_s",          "heavy_exit_delta_kg", "heavy_exit_s"};

class ToolsTest : public test::ServerFixture {
protected:
    // The path where the tests expect filed requests when the fixture's dir serves as the support
    // folder; the tests that move the support folder pass their own inbox to filedRequest.
    fs::path inbox() const { return dir / "mcp" / "inbox"; }

    // Gives no names when the folder does not exist, so a run that files nothing may leave the
    // inbox uncreated and still pass.
    std::vector<std::string> inboxNames() const {
        std::vector<std::string> names;
        if (fs::exists(inbox())) {
            for (const auto& entry : fs::directory_iterator(inbox())) names.push_back(entry.path().filename());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // The one request filed by the reply: its id from the reply text, its file checked and parsed.
    Json filedRequest(const Json& reply, fs::path folder = {}) {
        if (folder.empty()) folder = inbox();
        std::string text = toolTextOf(reply);
        // The reply text must be exactly this head, a 36-character id (the hyphenated 8-4-4-4-12
        // form of a UUID) and a closing quote and brace. The key order of the text is compared as
        // written.
        const std::string head = R"({"status":"pending_user_approval","request_id":")";
        EXPECT_TRUE(text.starts_with(head)) << text;
        std::string id = text.substr(head.size(), 36);
        EXPECT_EQ(text, head + id + R"("})");
        EXPECT_TRUE(Uuid::parse(id)) << id;
        EXPECT_EQ(Uuid::parse(id)->toString(), id);  // canonical: upper-case
        fs::path file = folder / (id + ".json");
        EXPECT_TRUE(fs::exists(file)) << file;
        // Stops before reading a file that is not there; the caller then holds a null Json and its
        // own checks fail.
        if (!fs::exists(file)) return {};
        EXPECT_EQ(modeOf(file), 0600u);
        std::string content = test::readAll(file);
        Json request = Json::parse(content);
        EXPECT_EQ(request["request_id"], id);
        EXPECT_EQ(request["status"], "pending_user_approval");
        EXPECT_EQ(OstrelJSON::serialize(request).value(), content);  // compact, sorted, no line end
        return request;
    }
};

// The whole tools/list result is compared at once: names, descriptions and input schemas of all
// five tools, in this order. The read tools take an object with no properties,
// request_tuning_change requires both key and value, and reset_tuning leaves its key optional.
TEST_F(ToolsTest, ListHasTheFiveToolsWithTheWireNamesInKeyOrder) {
    Json tools = callOne({{"method", "tools/list"}})["result"]["tools"];
    Json empty = {{"type", "object"}, {"properties", Json::object()}, {"required", Json::array()}};
    Json keySchema = {{"type", "string"}, {"enum", wireNames}};
    Json expected = Json::array({
        {{"name", "get_current_posture"},
         {"description", "Read posture://current (live load, tilt, zone; honest unknowns)"},
         {"inputSchema", empty}},
        {{"name", "get_posture_summary"},
         {"description", "Read posture://today + posture://fatigue merged"},
         {"inputSchema", empty}},
        {{"name", "get_tuning"},
         {"description", "Read posture://config (tunables, ranges, pending requests)"},
         {"inputSchema", empty}},
        {{"name", "request_tuning_change"},
         {"description", "Request a tuning change (lands in the user-approval inbox)"},
         {"inputSchema",
          {{"type", "object"},
           {"properties", {{"key", keySchema}, {"value", {{"type", "number"}}}}},
           {"required", {"key", "value"}}}}},
        {{"name", "reset_tuning"},
         {"description", "Request resetting a key (or all) to default (user-approval inbox)"},
         {"inputSchema", {{"type", "object"}, {"properties", {{"key", keySchema}}}, {"required", Json::array()}}}},
    });
    EXPECT_EQ(tools, expected);
}

TEST_F(ToolsTest, RequestsAreFiledAsOnePrivateFileEach) {
    struct Case {
        const char* name;
        Json args;
        Json key;
        Json value;
    };
    // Each case gives the arguments sent and the key and value the filed request must hold. 14 and
    // 14.0 file alike, an extra argument is ignored, reset_tuning with no arguments or a
    // non-string key files "all", and a reset files null whatever value it is given. The string
    // key "all" is refused instead, in the refusal test below.
    const Case cases[] = {
        {"request_tuning_change", {{"key", "personal_threshold_kg"}, {"value", 14}}, "personal_threshold_kg", 14},
        {"request_tuning_change", {{"key", "personal_threshold_kg"}, {"value", 14.0}}, "personal_threshold_kg", 14},
        {"request_tuning_change", {{"key", "ema_half_life_s"}, {"value", 0.5}}, "ema_half_life_s", 0.5},
        {"request_tuning_change",
         {{"key", "daily_fatigue_capacity"}, {"value", 5760}, {"extra", true}},
         "daily_fatigue_capacity",
         5760},
        {"reset_tuning", nullptr, "all", nullptr},
        {"reset_tuning", {{"key", 7}}, "all", nullptr},
        {"reset_tuning", {{"key", "high_fatigue"}, {"value", 70}}, "high_fatigue", nullptr},
    };
    std::vector<Json> requests;
    for (const auto& c : cases) requests.push_back(tool(c.name, c.args));
    // Floored to whole seconds so that a requested_at stamp kept only to whole seconds still
    // compares at or after before.
    Instant before = std::chrono::floor<std::chrono::seconds>(SystemClock::shared().now());
    // All seven go in one call, so their files share one inbox, and the count below means one file
    // per request.
    auto replies = call(requests);
    Instant after = SystemClock::shared().now();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].args.dump());
        Json request = filedRequest(replies[i]);
        EXPECT_EQ(request["key"], cases[i].key);
        EXPECT_EQ(request["value"], cases[i].value);
        auto requestedAt = OstrelJSON::parseDate(request["requested_at"].get<std::string>());
        ASSERT_TRUE(requestedAt);
        EXPECT_TRUE(request["requested_at"].get<std::string>().ends_with("Z"));
        EXPECT_LE(before, *requestedAt);
        EXPECT_LE(*requestedAt, after);
        // Only request_id, status, key, value and requested_at.
        EXPECT_EQ(request.size(), 5u);
    }
    // Nothing but the named requests: no temporary left behind.
    EXPECT_EQ(inboxNames().size(), std::size(cases));
    // No name may begin with a dot, as a temporary's might; only the final .json names remain.
    for (const auto& name : inboxNames()) EXPECT_TRUE(name.ends_with(".json") && name[0] != '.') << name;
}

// Seventy as an integer, a float and an exponent must file byte-identical content once the id and
// time are removed. The set keeps a single entry only if all three serialize as 70.
TEST_F(ToolsTest, FilingSeesTheSameNumberWhateverItsJsonForm) {
    auto replies = call({tool("request_tuning_change", {{"key", "high_fatigue"}, {"value", 70}}),
                         tool("request_tuning_change", {{"key", "high_fatigue"}, {"value", 70.0}}),
                         tool("request_tuning_change", {{"key", "high_fatigue"}, {"value", 7e1}})});
    std::set<std::string> contents;
    for (const auto& reply : replies) {
        Json request = filedRequest(reply);
        request.erase("request_id");
        request.erase("requested_at");
        contents.insert(OstrelJSON::serialize(request).value());
    }
    EXPECT_EQ(contents,
              (std::set<std::string>{R"({"key":"high_fatigue","status":"pending_user_approval","value":70})"}));
}

TEST_F(ToolsTest, RefusedRequestsFileNothing) {
    struct Case {
        Json request;
        Json error;
    };
    // Both helpers build the full invalid_tuning error: invalidKey always carries the whole key
    // list, and invalidRange carries the bounds of the one key.
    auto invalidKey = [&](const char* key) {
        return Json{
            {"code", -32013}, {"message", "invalid_tuning"}, {"data", {{"key", key}, {"allowed_keys", wireNames}}}};
    };
    auto invalidRange = [](const char* key, double lo, double hi) {
        return Json{
            {"code", -32013}, {"message", "invalid_tuning"}, {"data", {{"key", key}, {"allowed_range", {lo, hi}}}}};
    };
    const Json keyAndValue = {{"code", -32602}, {"message", "key and value required"}};
    // Groups of cases. A value that is missing, null or a string, a missing key, or no arguments
    // at all give "key and value required". Keys that are camel-cased, differ in case, are
    // unknown, or are "all" give invalid_tuning. Values just past or far past a bound give
    // invalid_tuning with that key's range. An unknown tool, and a tool name that is missing or
    // not a string, get their own errors.
    const Case cases[] = {
        {tool("request_tuning_change", {{"key", "high_fatigue"}, {"value", "70"}}), keyAndValue},
        {tool("request_tuning_change", {{"key", "high_fatigue"}}), keyAndValue},
        {tool("request_tuning_change", {{"value", 70}}), keyAndValue},
        {tool("request_tuning_change", {{"key", "high_fatigue"}, {"value", nullptr}}), keyAndValue},
        {tool("request_tuning_change"), keyAndValue},
        {tool("request_tuning_change", {{"key", "personalThresholdKg"}, {"value", 14}}),
         invalidKey("personalThresholdKg")},
        {tool("request_tuning_change", {{"key", "all"}, {"value", 14}}), invalidKey("all")},
        {tool("request_tuning_change", {{"key", "High_fatigue"}, {"value", 70}}), invalidKey("High_fatigue")},
        {tool("reset_tuning", {{"key", "fatigue"}}), invalidKey("fatigue")},
        {tool("reset_tuning", {{"key", "all"}}), invalidKey("all")},
        {tool("request_tuning_change", {{"key", "ema_half_life_s"}, {"value", 0.49}}),
         invalidRange("ema_half_life_s", 0.5, 5)},
        {tool("request_tuning_change", {{"key", "daily_fatigue_capacity"}, {"value", 5760.5}}),
         invalidRange("daily_fatigue_capacity", 720, 5760)},
        {tool("request_tuning_change", {{"key", "heavy_exit_s"}, {"value", -1e308}}),
         invalidRange("heavy_exit_s", 5, 30)},
        {tool("request_tuning_change", {{"key", "heavy_exit_s"}, {"value", 18446744073709551615u}}),
         invalidRange("heavy_exit_s", 5, 30)},
        {tool("set_tuning", {{"key", "high_fatigue"}, {"value", 70}}),
         {{"code", -32601}, {"message", "unknown tool: set_tuning"}}},
        {{{"method", "tools/call"}, {"params", {{"arguments", Json::object()}}}},
         {{"code", -32602}, {"message", "missing tool name"}}},
        {{{"method", "tools/call"}, {"params", {{"name", 1}}}}, {{"code", -32602}, {"message", "missing tool name"}}},
    };
    std::vector<Json> requests;
    for (const auto& c : cases) requests.push_back(c.request);
    auto replies = call(requests);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].request.dump());
        // The error object is compared whole, data included. 0.49 is below ema_half_life_s's lower
        // bound of 0.5. 5760.5 is above daily_fatigue_capacity's 5760, although 5760 itself files
        // in the test above. -1e308 and 18446744073709551615, the largest 64-bit unsigned value,
        // must still get the 5 to 30 range.
        EXPECT_EQ(errorOf(replies[i]), cases[i].error);
    }
    // All seventeen refusals ran in one server run, so an empty inbox means none of them filed
    // anything.
    EXPECT_TRUE(inboxNames().empty());
}

// All seven requests in one run read the same snapshot, so each tool's text must equal the
// matching resource body byte for byte. The summary is the today and fatigue bodies joined under
// those keys, in that order.
TEST_F(ToolsTest, ReadToolsCarryTheResourceBodies) {
    MCPSnapshot s = writeSnapshot(test::monitoringExample());
    auto replies =
        call({tool("get_current_posture"), tool("get_tuning"), tool("get_posture_summary"), read("posture://current"),
              read("posture://config"), read("posture://today"), read("posture://fatigue")});
    EXPECT_EQ(toolTextOf(replies[0]), bodyOf(replies[3], "posture://current"));
    EXPECT_EQ(toolTextOf(replies[1]), bodyOf(replies[4], "posture://config"));
    EXPECT_EQ(toolTextOf(replies[2]), R"({"today":)" + bodyOf(replies[5], "posture://today") + R"(,"fatigue":)" +
                                          bodyOf(replies[6], "posture://fatigue") + "}");
}

// With no snapshot written, each half of the summary has its own app_not_running body, joined in
// the same today-then-fatigue form.
TEST_F(ToolsTest, WithoutTheAppTheSummaryJoinsTwoNotRunningBodies) {
    Json reply = callOne(tool("get_posture_summary"));
    EXPECT_EQ(toolTextOf(reply), R"({"today":{"state":"app_not_running"},"fatigue":{"state":"app_not_running"}})");
}

// The disabled marker makes the current and tuning tools answer server_disabled, but the summary
// answers snapshot_unavailable instead, and a tuning request still reaches the inbox.
TEST_F(ToolsTest, WhileDisabledReadToolsFailButRequestsAreStillFiled) {
    ASSERT_TRUE(writeMCPDisabledMarker(snapshotFile()));
    auto replies = call({tool("get_current_posture"), tool("get_tuning"), tool("get_posture_summary"),
                         tool("request_tuning_change", {{"key", "heavy_enter_s"}, {"value", 60}})});
    EXPECT_EQ(errorOf(replies[0]), (Json{{"code", -32011}, {"message", "server_disabled"}}));
    EXPECT_EQ(errorOf(replies[1]), (Json{{"code", -32011}, {"message", "server_disabled"}}));
    EXPECT_EQ(errorOf(replies[2]), (Json{{"code", -32012}, {"message", "snapshot_unavailable"}}));
    EXPECT_EQ(filedRequest(replies[3])["value"], 60);
}

// The support folder sits under a parent that does not exist yet. Filing must create all three
// levels, each with owner-only mode 0700.
TEST_F(ToolsTest, FirstRequestCreatesThePrivateFoldersItNeeds) {
    fs::path support = dir / "not-yet" / "OstrelPosture";
    Json request = filedRequest(call({tool("reset_tuning")}, test::withSupport(support))[0], support / "mcp" / "inbox");
    EXPECT_EQ(request["key"], "all");
    for (const fs::path& folder : {support, support / "mcp", support / "mcp" / "inbox"}) {
        EXPECT_EQ(modeOf(folder), 0700u) << folder;
    }
}

// A regular file stands where the inbox folder should be. Both filing tools then fail with
// snapshot_unavailable while get_tuning still answers. The mcp folder ends with only that file and
// the snapshot, so the blocking file is neither removed nor replaced and no temporary stays.
TEST_F(ToolsTest, AnInboxThatCannotBeWrittenRefusesRequestsButNotReads) {
    fs::create_directories(dir / "mcp");
    test::writeAll(inbox(), "a file where the inbox should be");
    writeSnapshot(test::monitoringExample());
    auto replies = call({tool("request_tuning_change", {{"key", "high_fatigue"}, {"value", 70}}), tool("reset_tuning"),
                         tool("get_tuning")});
    EXPECT_EQ(errorOf(replies[0]), (Json{{"code", -32012}, {"message", "snapshot_unavailable"}}));
    EXPECT_EQ(errorOf(replies[1]), (Json{{"code", -32012}, {"message", "snapshot_unavailable"}}));
    EXPECT_FALSE(toolTextOf(replies[2]).empty());
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir / "mcp")) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"inbox", "snapshot.json"}));
}

// Only HOME and PATH are passed, so the inbox must be found under HOME/.local/share/OstrelPosture.
TEST_F(ToolsTest, WithoutOstrelSupportDirTheFolderIsFoundThroughHome) {
    test::ServerOptions options;
    options.env = {"HOME=" + dir.path().string(), "PATH=/usr/bin:/bin"};
    Json request = filedRequest(call({tool("reset_tuning")}, options)[0],
                                dir / ".local" / "share" / "OstrelPosture" / "mcp" / "inbox");
    EXPECT_EQ(request["key"], "all");
}

}  // namespace
}  // namespace ostrel
