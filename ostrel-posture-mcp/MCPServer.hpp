#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "Foundation/Calendar.hpp"
#include "Foundation/Files.hpp"
#include "Foundation/OstrelJSON.hpp"
#include "Foundation/Time.hpp"
#include "MCPShared/MCPSnapshot.hpp"

namespace ostrel {

// The MCP server: line-delimited JSON-RPC 2.0 over two descriptors, answered from the application's
// snapshot and day files; tuning requests are dropped into the application's inbox. Every answer
// reflects the files as they are at that moment; what it keeps between requests are decoded files,
// used only while the file is unchanged.
class MCPServer {
public:
    using Json = OstrelJSON::Json;

    struct Ok {
        Json result;
    };
    // A reply's "result" already encoded, for answers kept whole between requests.
    struct OkEncoded {
        std::string resultText;
    };
    struct Error {
        std::int64_t code = 0;
        std::string message;
        std::optional<Json> data;
    };
    // The outcome of every operation: the reply's "result" or its "error".
    using RPCResult = std::variant<Ok, OkEncoded, Error>;

    // Input lines longer than this (terminator not counted) are dropped unread.
    static constexpr std::size_t maxLineBytes = 16 * 1024 * 1024;
    static constexpr std::string_view defaultProtocolVersion = "2024-11-05";
    static constexpr std::string_view serverName = "ostrel-posture";

    explicit MCPServer(std::filesystem::path supportDir, std::function<Instant()> now = defaultNow,
                       const Calendar& calendar = SystemCalendar::shared(), FileSystem& files = FileSystem::real());

    // Serves until end of input (0). When the output is gone or input cannot be read it says so on
    // standard error and gives 1.
    int run(int inputFd, int outputFd);

    RPCResult dispatch(const std::string& method, const Json& params);
    RPCResult readResource(const std::string& uri);

private:
    static Instant defaultNow();

    // Transport.
    std::optional<std::string> replyLine(Json id, RPCResult result) const;

    // Methods and resources.
    std::string appVersion();
    Json initializeResult(const Json& params);
    RPCResult bucketsResource(std::string_view dateArg);
    // The encoded buckets of a day file as the quoted, escaped JSON string a reply carries; that of
    // "[]" for a missing, unreadable or undecodable file, nothing when the buckets cannot be encoded.
    std::optional<std::string> quotedBucketsText(const std::filesystem::path& dayFile);
    std::filesystem::path snapshotPath() const;
    // The fresh snapshot held by the snapshot file's text, if any.
    std::optional<MCPSnapshot> snapshotFrom(const Result<std::string, FileError>& fileText);

    // Tools and tuning requests.
    RPCResult callTool(const std::string& name, const Json& args);
    RPCResult postureSummary();
    RPCResult enqueueTuning(const std::optional<std::string>& keyStr, std::optional<double> value);

    std::filesystem::path supportDir_;
    std::function<Instant()> now_;
    const Calendar& calendar_;
    FileSystem& files_;

    // The last snapshot text and what it decodes to. The application rewrites the file at most once
    // a second while an agent may read thousands of times a second, and decoding depends on nothing
    // but the text, so an unchanged text is not decoded again. Freshness is judged on every read.
    std::string decodedText_;
    std::optional<MCPSnapshot> decoded_;

    // The buckets text of the last day file read, quoted and escaped as it goes into a reply, by the
    // file's path and identity. A day of 288 buckets takes far longer to decode, encode and escape
    // than to answer, and a day file changes at most once every five minutes, so an unchanged file is
    // neither read, decoded nor escaped again.
    struct DayBuckets {
        std::filesystem::path file;
        FileIdentity identity;
        std::string quotedText;
    };
    std::optional<DayBuckets> dayBuckets_;
};

// Lists and bodies shared by the method table and the tools.
namespace mcpserver {

// The seven resource descriptors in listing order.
OstrelJSON::Json resourceList();
// The five tool descriptors in listing order.
OstrelJSON::Json toolList();

// The body of one snapshot resource ("posture://current", ...), or nothing for another URI.
// An absent or not live snapshot gives {"state":"app_not_running"}.
std::optional<OstrelJSON::Json> snapshotBody(std::string_view uri, const std::optional<MCPSnapshot>& snapshot);

// {"contents":[{"mimeType":"application/json","text":<jsonText>,"uri":<uri>}]}
OstrelJSON::Json contentsRaw(std::string_view uri, std::string jsonText);
// The same, encoded, from the text already quoted and escaped as a JSON string.
std::string contentsEncoded(std::string_view uri, std::string_view quotedJsonText);
// The "text" of the first element of "contents" of a read result.
std::optional<std::string> textFrom(const OstrelJSON::Json& readResult);
// {"content":[{"text":<text>,"type":"text"}]}
OstrelJSON::Json toolResult(std::string text);

}  // namespace mcpserver

}  // namespace ostrel
