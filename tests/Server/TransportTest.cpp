/*
 * Checks the server's line transport by starting the server as a child process once per input
 * through runServer, then comparing its standard output, its standard error and its exit status.
 * The input is written whole and closed, so each run ends when the server meets end of input. The
 * tests cover which lines get no reply, how replies echo ids, terminators and order, the
 * line-length limit, a capped address space, a closed output, a non-blocking input and a user with
 * no support folder.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "ServerProcess.hpp"
#include "TempDir.hpp"

namespace ostrel {
namespace {

using test::runServer;
using test::ServerRun;
using test::TempDir;
using test::withSupport;

// 16 MiB, the longest line the server answers, counted without its terminator.
constexpr std::size_t maxLine = 16 * 1024 * 1024;

class TransportTest : public ::testing::Test {
protected:
    // Each call starts a new server with the temp folder as its support folder, so nothing carries
    // over between calls.
    ServerRun serve(const std::string& input) { return runServer(input, withSupport(dir.path())); }

    // A ping of exactly `size` bytes (terminator not counted), padded inside its params.
    static std::string pingOfSize(std::size_t size, int id) {
        std::string head = R"({"id":)" + std::to_string(id) + R"(,"method":"ping","params":{"pad":")";
        std::string tail = R"("}})";
        // For example, id 7 gives a 41-byte head and a 3-byte tail, so pingOfSize(64, 7) pads with
        // 20 x's.
        return head + std::string(size - head.size() - tail.size(), 'x') + tail;
    }

    TempDir dir;
};

// None of these is a request the server answers. The cases are blank or non-JSON text, a cut-off
// object, arrays (a batch included), bare values, a notification with no id, objects without a
// string method, and a method name holding a byte that is not valid UTF-8. Each must leave both
// outputs empty and exit 0, so bad input is neither answered nor logged.
TEST_F(TransportTest, InputThatIsNoRequestGetsNoReplyAtAll) {
    for (const std::string line : {
             "",
             "   ",
             "not json",
             R"({"id":1,"method":"ping")",
             "[]",
             R"([{"id":1,"method":"ping"}])",
             R"("ping")",
             "7",
             R"({"jsonrpc":"2.0","method":"notifications/initialized"})",
             R"({"jsonrpc":"2.0","id":1})",
             R"({"jsonrpc":"2.0","id":1,"method":7})",
             R"({"jsonrpc":"2.0","id":1,"method":null})",
             "{\"id\":1,\"method\":\"p\xffing\"}",
         }) {
        SCOPED_TRACE(line);
        ServerRun run = serve(line + "\n");
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.status, 0);
    }
}

TEST_F(TransportTest, RequestsAreAnsweredWithTheirIdEchoedInSortedCompactForm) {
    struct Case {
        std::string in;
        std::string out;
    };
    // The id is echoed whatever JSON it is: null, a string, nested objects, an array, 64-bit
    // extremes or a fraction. Keys are sorted at every depth, whitespace is dropped and '/' is
    // written as \/. Params of the wrong kind are ignored by ping but make resources/read report a
    // missing uri, and method names match exactly, so Ping is unknown.
    const Case cases[] = {
        {R"({"jsonrpc":"2.0","id":7,"method":"ping"})", R"({"id":7,"jsonrpc":"2.0","result":{}})"},
        {R"({"id":null,"method":"ping"})", R"({"id":null,"jsonrpc":"2.0","result":{}})"},
        {R"({"method":"ping","id":"a/b \"c\""})", R"({"id":"a\/b \"c\"","jsonrpc":"2.0","result":{}})"},
        {R"({"id":{"z":1,"a":[2,{"y":0,"b":"/"}]},"method":"ping"})",
         R"({"id":{"a":[2,{"b":"\/","y":0}],"z":1},"jsonrpc":"2.0","result":{}})"},
        {R"({"id":[1,"x",null],"method":"ping"})", R"({"id":[1,"x",null],"jsonrpc":"2.0","result":{}})"},
        {R"({"id":9223372036854775807,"method":"ping"})", R"({"id":9223372036854775807,"jsonrpc":"2.0","result":{}})"},
        {R"({"id":-9223372036854775808,"method":"ping"})",
         R"({"id":-9223372036854775808,"jsonrpc":"2.0","result":{}})"},
        {R"({"id":18446744073709551615,"method":"ping"})",
         R"({"id":18446744073709551615,"jsonrpc":"2.0","result":{}})"},
        {R"({"id":2.5,"method":"ping"})", R"({"id":2.5,"jsonrpc":"2.0","result":{}})"},
        {R"(  {"id":1, "method" : "ping"}  )", R"({"id":1,"jsonrpc":"2.0","result":{}})"},
        {R"({"id":1,"method":"ping","params":[1,2]})", R"({"id":1,"jsonrpc":"2.0","result":{}})"},
        {R"({"id":1,"method":"resources/read","params":["posture://current"]})",
         R"({"error":{"code":-32602,"message":"missing uri"},"id":1,"jsonrpc":"2.0"})"},
        {R"({"id":1,"method":"resources/read","params":"posture://current"})",
         R"({"error":{"code":-32602,"message":"missing uri"},"id":1,"jsonrpc":"2.0"})"},
        {R"({"id":1,"method":"resources/templates/list"})",
         R"({"error":{"code":-32601,"message":"method not found: resources\/templates\/list"},"id":1,"jsonrpc":"2.0"})"},
        {R"({"id":1,"method":"resources/subscribe","params":{"uri":"posture://current"}})",
         R"({"error":{"code":-32601,"message":"method not found: resources\/subscribe"},"id":1,"jsonrpc":"2.0"})"},
        {R"({"id":1,"method":"Ping"})",
         R"({"error":{"code":-32601,"message":"method not found: Ping"},"id":1,"jsonrpc":"2.0"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        ServerRun run = serve(c.in + "\n");
        EXPECT_EQ(run.out, c.out + "\n");
        EXPECT_EQ(run.status, 0);
    }
}

TEST_F(TransportTest, LinesAreAnsweredInOrderWhateverTheirTerminator) {
    // A CRLF line is answered like an LF one. The blank line, the garbage and the notification
    // produce nothing, and the unterminated last line is still answered at end of input.
    ServerRun run = serve(
        "{\"id\":1,\"method\":\"ping\"}\r\n"
        "\n"
        "garbage\n"
        "{\"method\":\"notifications/initialized\"}\n"
        "{\"id\":2,\"method\":\"ping\"}\n"
        "{\"id\":3,\"method\":\"ping\"}");  // the last line has no terminator
    EXPECT_EQ(run.lines(), (std::vector<std::string>{R"({"id":1,"jsonrpc":"2.0","result":{}})",
                                                     R"({"id":2,"jsonrpc":"2.0","result":{}})",
                                                     R"({"id":3,"jsonrpc":"2.0","result":{}})"}));
    EXPECT_EQ(run.status, 0);
}

TEST_F(TransportTest, LinesUpToSixteenMebibytesAreAnsweredAndLongerOnesDropped) {
    // The limit is inclusive and the terminator does not count. A 16 MiB line is answered after
    // either \n or \r\n, while 16 MiB plus one byte and 48 MiB are dropped. The 64-byte ping after
    // them is answered, so a dropped line does not swallow the next one.
    std::string input = pingOfSize(1 << 20, 1) + "\n" + pingOfSize(maxLine, 2) + "\n" + pingOfSize(maxLine, 3) +
                        "\r\n" + pingOfSize(maxLine + 1, 4) + "\n" + pingOfSize(maxLine + 1, 5) + "\r\n" +
                        pingOfSize(3 * maxLine, 6) + "\n" + pingOfSize(64, 7) + "\n";
    ServerRun run = serve(input);
    EXPECT_EQ(run.lines(), (std::vector<std::string>{
                               R"({"id":1,"jsonrpc":"2.0","result":{}})", R"({"id":2,"jsonrpc":"2.0","result":{}})",
                               R"({"id":3,"jsonrpc":"2.0","result":{}})", R"({"id":7,"jsonrpc":"2.0","result":{}})"}));
    EXPECT_EQ(run.status, 0);
}

#if !defined(__SANITIZE_ADDRESS__)
// Built only without AddressSanitizer, whose shadow memory needs far more address space than this
// cap allows.
TEST_F(TransportTest, AnOverlongLineIsNeverHeldInMemory) {
    // 128 MiB of one line against an address space of 96 MiB: only streaming past it survives.
    auto options = withSupport(dir.path());
    options.addressSpaceBytes = rlim_t{96} << 20;
    ServerRun run = runServer(pingOfSize(8 * maxLine, 1) + "\n" + pingOfSize(64, 2) + "\n", options);
    EXPECT_EQ(run.out, R"({"id":2,"jsonrpc":"2.0","result":{}})"
                       "\n");
    EXPECT_EQ(run.status, 0);
}
#endif

// runServer ignores SIGPIPE before the fork, and an ignored signal stays ignored across exec. The
// write to the closed output therefore fails instead of ending the server by signal, and the run
// must end with status 1 rather than 128 plus SIGPIPE.
TEST_F(TransportTest, ClosedOutputEndsTheServerWithOneDiagnosticLine) {
    auto options = withSupport(dir.path());
    options.closeOutput = true;
    ServerRun run = runServer("{\"id\":1,\"method\":\"ping\"}\n{\"id\":2,\"method\":\"ping\"}\n", options);
    EXPECT_EQ(run.status, 1);
    ASSERT_FALSE(run.err.empty());
    // The only line feed is the last character, so the diagnostic is exactly one terminated line.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    EXPECT_TRUE(run.err.starts_with("OSTREL_MCP: ")) << run.err;
}

// The ping is held back until the server waits on the empty non-blocking pipe. A read that finds
// no data must therefore lead to waiting, not to end of input.
TEST_F(TransportTest, AnEmptyNonBlockingInputIsWaitedFor) {
    auto options = withSupport(dir.path());
    options.nonBlockingInput = true;
    ServerRun run = runServer("{\"id\":1,\"method\":\"ping\"}\n", options);
    EXPECT_EQ(run.out, R"({"id":1,"jsonrpc":"2.0","result":{}})"
                       "\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
    // The checks above have already run; the skip only records that the server could not be caught
    // waiting before the input went in.
    if (run.waitUnseen)
        GTEST_SKIP() << "the kernel shows this process nothing of the server's state (/proc/<pid>/stat cannot be "
                        "read), so the input could not wait until the server met the empty pipe";
}

// The server runs as a user id with no passwd entry and gets neither OSTREL_SUPPORT_DIR nor HOME.
// With nothing to find its support folder by, it must exit 1 with one diagnostic line and no
// reply.
TEST_F(TransportTest, WithoutAnySupportFolderTheServerRefusesToStart) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the server as a user without a passwd entry";
    test::ServerOptions options;
    options.env = {"PATH=/usr/bin:/bin"};
    options.uid = 54321;
    // That user may not reach the build folder (a checkout in a private folder); it runs a copy it can reach.
    namespace fs = std::filesystem;
    // The temp folder and the copy are opened to group and others for search and execution, so
    // that user 54321 can reach and run the copy.
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    options.binary = (dir / "ostrel-posture-mcp").string();
    fs::copy_file(OSTREL_MCP_BINARY, options.binary);
    fs::permissions(options.binary, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    ServerRun run = runServer("{\"id\":1,\"method\":\"ping\"}\n", options);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(run.err.starts_with("OSTREL_MCP: ")) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
}

}  // namespace
}  // namespace ostrel
