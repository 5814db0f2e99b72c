#include <array>
#include <vector>

#include "Domain/Tuning.hpp"
#include "Foundation/Uuid.hpp"
#include "MCPServer.hpp"
#include "MCPShared/SnakeCase.hpp"

namespace ostrel {

using Json = OstrelJSON::Json;

namespace {

constexpr std::string_view pendingStatus = "pending_user_approval";

// The tunables' names on the wire, computed from the key type so that a new key appears everywhere.
std::vector<std::string> wireNames() {
    std::vector<std::string> names;
    for (TuningKey key : allTuningKeys) names.push_back(snakeCase(rawValue(key)));
    return names;
}

std::optional<TuningKey> keyForWireName(std::string_view name) {
    for (TuningKey key : allTuningKeys) {
        if (snakeCase(rawValue(key)) == name) return key;
    }
    return std::nullopt;
}

Json tool(std::string_view name, std::string_view description, Json props, Json required) {
    return {{"name", name},
            {"description", description},
            {"inputSchema", {{"type", "object"}, {"properties", std::move(props)}, {"required", std::move(required)}}}};
}

MCPServer::Error snapshotUnavailable() {
    return {-32012, "snapshot_unavailable", std::nullopt};
}

// A read's error passes through; an ok read becomes a tool result carrying its body text.
MCPServer::RPCResult toolText(MCPServer::RPCResult read) {
    if (auto* ok = std::get_if<MCPServer::Ok>(&read)) {
        auto text = mcpserver::textFrom(ok->result);
        if (!text) return snapshotUnavailable();
        return MCPServer::Ok{mcpserver::toolResult(std::move(*text))};
    }
    return read;
}

std::optional<std::string> okText(const MCPServer::RPCResult& read) {
    if (const auto* ok = std::get_if<MCPServer::Ok>(&read)) return mcpserver::textFrom(ok->result);
    return std::nullopt;
}

}  // namespace

namespace mcpserver {

Json toolList() {
    Json keySchema = {{"type", "string"}, {"enum", wireNames()}};
    Json valueSchema = {{"type", "number"}};
    Json none = Json::object();
    return Json::array({
        tool("get_current_posture", "Read posture://current (live load, tilt, zone; honest unknowns)", none,
             Json::array()),
        tool("get_posture_summary", "Read posture://today + posture://fatigue merged", none, Json::array()),
        tool("get_tuning", "Read posture://config (tunables, ranges, pending requests)", none, Json::array()),
        tool("request_tuning_change", "Request a tuning change (lands in the user-approval inbox)",
             {{"key", keySchema}, {"value", valueSchema}}, Json::array({"key", "value"})),
        tool("reset_tuning", "Request resetting a key (or all) to default (user-approval inbox)", {{"key", keySchema}},
             Json::array()),
    });
}

Json toolResult(std::string text) {
    return {{"content", Json::array({{{"type", "text"}, {"text", std::move(text)}}})}};
}

}  // namespace mcpserver

MCPServer::RPCResult MCPServer::callTool(const std::string& name, const Json& args) {
    if (name == "get_current_posture") return toolText(readResource("posture://current"));
    if (name == "get_posture_summary") return postureSummary();
    if (name == "get_tuning") return toolText(readResource("posture://config"));
    auto key = args.find("key");
    bool keyIsString = key != args.end() && key->is_string();
    if (name == "request_tuning_change") {
        auto value = args.find("value");
        if (!keyIsString || value == args.end() || !value->is_number()) {
            return Error{-32602, "key and value required", std::nullopt};
        }
        return enqueueTuning(key->get<std::string>(), value->get<double>());
    }
    if (name == "reset_tuning") {
        return enqueueTuning(keyIsString ? std::optional(key->get<std::string>()) : std::nullopt, std::nullopt);
    }
    return Error{-32601, "unknown tool: " + name, std::nullopt};
}

MCPServer::RPCResult MCPServer::postureSummary() {
    // Any failed read, server_disabled included, is reported as the summary being unavailable.
    auto today = okText(readResource("posture://today"));
    if (!today) return snapshotUnavailable();
    auto fatigue = okText(readResource("posture://fatigue"));
    if (!fatigue) return snapshotUnavailable();
    // Joined, not serialised: "today" comes first and both texts keep their own form.
    return Ok{mcpserver::toolResult(R"({"today":)" + *today + R"(,"fatigue":)" + *fatigue + "}")};
}

MCPServer::RPCResult MCPServer::enqueueTuning(const std::optional<std::string>& keyStr, std::optional<double> value) {
    Json key;
    if (keyStr) {
        auto tuningKey = keyForWireName(*keyStr);
        if (!tuningKey) {
            return Error{-32013, "invalid_tuning", Json{{"key", *keyStr}, {"allowed_keys", wireNames()}}};
        }
        ClosedRange allowed = range(*tuningKey);
        if (value && !allowed.contains(*value)) {
            return Error{-32013, "invalid_tuning",
                         Json{{"key", *keyStr}, {"allowed_range", {allowed.lowerBound, allowed.upperBound}}}};
        }
        key = *keyStr;
    } else {
        if (value) return Error{-32602, "value without key", std::nullopt};
        key = "all";
    }

    std::string id = Uuid::random().toString();
    Json request = {
        {"request_id", id},
        {"status", pendingStatus},
        {"requested_at", OstrelJSON::formatDate(now_())},
        {"key", std::move(key)},
        {"value", value ? Json(*value) : Json(nullptr)},
    };
    auto text = OstrelJSON::serialize(request);
    if (!text) return snapshotUnavailable();

    // The application reads every "*.json" in the inbox and deletes what it cannot parse, so the
    // request is written whole under a dot name of another ending and only then given its name.
    std::filesystem::path inbox = supportDir_ / "mcp" / "inbox";
    (void)files_.createDirectories(inbox);  // a failure shows as the failed write below
    std::filesystem::path temporary = inbox / ("." + id + ".tmp");
    // A failed creation leaves nothing: the file helper removes what it created itself.
    if (!files_.createExclusive(temporary, text.value())) return snapshotUnavailable();
    if (!files_.rename(temporary, inbox / (id + ".json"))) {
        (void)files_.remove(temporary);
        return snapshotUnavailable();
    }
    return Ok{
        mcpserver::toolResult(R"({"status":")" + std::string(pendingStatus) + R"(","request_id":")" + id + R"("})")};
}

}  // namespace ostrel
