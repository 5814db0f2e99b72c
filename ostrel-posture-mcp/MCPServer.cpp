/*
 * Runs the JSON-RPC loop over a pair of descriptors. run() reads lines through LineReader and
 * silently drops anything that is not a request. It hands method and params to dispatch() and
 * writes the line built by replyLine(). Snapshot reads go through snapshotFrom(), which keeps the
 * last file text and its decoded snapshot, so a file is decoded again only when its text differs
 * from the last text read. End of input ends run() with 0; a read or write failure ends it with 1.
 */
#include "MCPServer.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Foundation/Clock.hpp"
#include "Foundation/Diagnose.hpp"
#include "LineReader.hpp"
#include "MCPShared/SnapshotFile.hpp"

namespace ostrel {

namespace {

// Writes the whole text; returns 0 or the errno of the failed write.
int writeAll(int fd, std::string_view text) {
    // A short write only advances the view and the loop resends the remainder; for example, 10 of
    // 25 bytes written leaves 15 for the next write.
    while (!text.empty()) {
        ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                // A non-blocking output handed to us: wait until it takes more.
                pollfd p{fd, POLLOUT, 0};
                ::poll(&p, 1, -1);
                continue;
            }
            return errno;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

}  // namespace

// snapshotFrom judges freshness by the injected now_, and defaultNow() supplies the system clock
// for it.
MCPServer::MCPServer(std::filesystem::path supportDir, std::function<Instant()> now, const Calendar& calendar,
                     FileSystem& files)
    : supportDir_(std::move(supportDir)), now_(std::move(now)), calendar_(calendar), files_(files) {}

Instant MCPServer::defaultNow() {
    return SystemClock::shared().now();
}

std::filesystem::path MCPServer::snapshotPath() const {
    return mcpSnapshotPath(supportDir_);
}

int MCPServer::run(int inputFd, int outputFd) {
    LineReader reader(inputFd, maxLineBytes);
    std::string line;
    for (;;) {
        switch (reader.next(line)) {
            case LineReader::Outcome::end:
                return 0;
            case LineReader::Outcome::failed:
                diagnose("OSTREL_MCP", std::string("cannot read standard input: ") + std::strerror(reader.error()));
                return 1;
            case LineReader::Outcome::tooLong:
                // An overlong line gets no reply, not even an error, since its id was never kept.
                continue;
            case LineReader::Outcome::line:
                break;
        }
        if (line.empty()) continue;
        // Anything that is not a request (not JSON, not an object, a batch, no string "method", no
        // "id") gets no reply at all.
        auto parsed = OstrelJSON::parse(line);
        if (!parsed) continue;
        Json& message = parsed.value();
        if (!message.is_object()) continue;
        auto method = message.find("method");
        if (method == message.end() || !method->is_string()) continue;
        auto id = message.find("id");
        if (id == message.end()) continue;
        auto params = message.find("params");
        // Absent or non-object params are read as an empty object, so dispatch() can call find()
        // on them without further checks.
        static const Json noParams = Json::object();
        const Json& paramsObject = params != message.end() && params->is_object() ? *params : noParams;

        RPCResult result = dispatch(method->get<std::string>(), paramsObject);
        // The id is moved, not copied, into the reply: it may be the largest part of the line.
        auto reply = replyLine(std::move(*id), std::move(result));
        // A reply that cannot be serialized is dropped, and the loop goes on to the next line.
        if (!reply) continue;
        if (int code = writeAll(outputFd, *reply); code != 0) {
            diagnose("OSTREL_MCP", std::string("cannot write to standard output: ") + std::strerror(code));
            return 1;
        }
    }
}

// An OkEncoded result already holds its result as JSON text, so it is spliced in by string
// concatenation instead of being parsed and reserialized. Ok and Error results are built as a Json
// object and serialized whole.
std::optional<std::string> MCPServer::replyLine(Json id, RPCResult result) const {
    if (const auto* encoded = std::get_if<OkEncoded>(&result)) {
        // The members in the order serialize writes them: sorted by key.
        auto idText = OstrelJSON::serialize(id);
        if (!idText) return std::nullopt;
        std::string line = R"({"id":)" + idText.value() + R"(,"jsonrpc":"2.0","result":)";
        line += encoded->resultText;
        line += "}\n";
        return line;
    }
    Json reply = Json::object();
    reply["jsonrpc"] = "2.0";
    reply["id"] = std::move(id);
    std::visit(overloaded{
                   [&](Ok& ok) { reply["result"] = std::move(ok.result); },
                   [](const OkEncoded&) {},
                   [&](const Error& error) {
                       Json object = {{"code", error.code}, {"message", error.message}};
                       if (error.data) object["data"] = *error.data;
                       reply["error"] = std::move(object);
                   },
               },
               result);
    auto text = OstrelJSON::serialize(reply);
    if (!text) return std::nullopt;
    std::string line = std::move(text).value();
    line.push_back('\n');
    return line;
}

MCPServer::RPCResult MCPServer::dispatch(const std::string& method, const Json& params) {
    if (method == "initialize") return Ok{initializeResult(params)};
    if (method == "ping") return Ok{Json::object()};
    if (method == "resources/list") return Ok{{{"resources", mcpserver::resourceList()}}};
    if (method == "resources/read") {
        auto uri = params.find("uri");
        // -32602 is JSON-RPC's invalid-params code; -32601 further down is method-not-found.
        if (uri == params.end() || !uri->is_string()) return Error{-32602, "missing uri", std::nullopt};
        return readResource(uri->get<std::string>());
    }
    if (method == "tools/list") return Ok{{{"tools", mcpserver::toolList()}}};
    if (method == "tools/call") {
        auto name = params.find("name");
        if (name == params.end() || !name->is_string()) return Error{-32602, "missing tool name", std::nullopt};
        auto args = params.find("arguments");
        static const Json noArgs = Json::object();
        return callTool(name->get<std::string>(), args != params.end() && args->is_object() ? *args : noArgs);
    }
    return Error{-32601, "method not found: " + method, std::nullopt};
}

// The cache is keyed by the whole file text: equal text reuses the earlier decode, including a
// failed one stored as nullopt. Freshness is checked on every call against now_(), so a cached
// snapshot can still turn stale. A file read error returns nullopt without touching the cache.
std::optional<MCPSnapshot> MCPServer::snapshotFrom(const Result<std::string, FileError>& fileText) {
    if (!fileText) return std::nullopt;
    if (fileText.value() != decodedText_) {
        auto decoded = MCPSnapshot::decode(fileText.value());
        decoded_ = decoded ? std::optional(std::move(decoded).value()) : std::nullopt;
        decodedText_ = fileText.value();
    }
    if (!decoded_ || !isFresh(*decoded_, now_())) return std::nullopt;
    return decoded_;
}

std::string MCPServer::appVersion() {
    // Without a readable, decodable and fresh snapshot, the version reported is "unknown".
    if (auto snapshot = snapshotFrom(readSnapshotText(snapshotPath(), files_))) return snapshot->appVersion;
    return "unknown";
}

MCPServer::Json MCPServer::initializeResult(const Json& params) {
    // The client's version is echoed whatever it is; there is no negotiation.
    auto requested = params.find("protocolVersion");
    std::string version = requested != params.end() && requested->is_string() ? requested->get<std::string>()
                                                                              : std::string(defaultProtocolVersion);
    return {
        {"protocolVersion", version},
        {"capabilities", {{"resources", Json::object()}, {"tools", Json::object()}}},
        {"serverInfo", {{"name", serverName}, {"version", appVersion()}}},
    };
}

}  // namespace ostrel
