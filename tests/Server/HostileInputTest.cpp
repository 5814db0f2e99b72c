#include <gtest/gtest.h>

#include <string>

#include "Domain/DayLedger.hpp"
#include "OddFiles.hpp"
#include "ServerFixture.hpp"

// The server facing what a confused or hostile neighbour can leave in its way: files that are no
// regular files or never end, and request lines built to cost far more memory than their length.
// Every run has the runner's hang guard (a blocked server is killed and the run marked timedOut),
// and memory is judged by the kernel's account of the child's peak resident set, never by time.
namespace ostrel {
namespace {

using test::Json;
using test::ServerRun;

// Far above what the server needs for any input within the line cap, far below what the faults cost.
constexpr long peakLimitKiB = 256 * 1024;

class HostileInputTest : public test::ServerFixture {
protected:
    // One run with `firstLine`, then a ping: the ping must be answered whatever the first line did.
    ServerRun serveThenPing(const std::string& firstLine) {
        return test::runServer(firstLine + "\n" + R"({"id":99,"method":"ping"})" + "\n", test::withSupport(dir.path()));
    }

    static void expectPingAnsweredLast(const ServerRun& run) {
        EXPECT_FALSE(run.timedOut) << "the server blocked";
        EXPECT_EQ(run.status, 0) << run.err;
        ASSERT_FALSE(run.lines().empty()) << run.err;
        EXPECT_EQ(run.lines().back(), R"({"id":99,"jsonrpc":"2.0","result":{}})");
    }

    static void expectBoundedMemory(const ServerRun& run) {
#if defined(__SANITIZE_ADDRESS__)
        // The sanitizer's shadow memory and quarantine make the resident set no measure of ours.
        (void)run;
#else
        EXPECT_LT(run.peakRssKiB, peakLimitKiB);
#endif
    }

    static std::string readLine(const std::string& uri) {
        return R"({"id":1,"method":"resources/read","params":{"uri":")" + uri + R"("}})";
    }
};

TEST_F(HostileInputTest, SnapshotAndDayFilesThatAreNoRegularFileOrTooLargeCountAsMissing) {
    // Stamped anew for each case, right before its own server run: one stamp for all of them would
    // pass the freshness window on a slow machine, and then even the readable file counts as missing.
    auto freshSnapshotText = [] {
        MCPSnapshot fresh = test::monitoringExample();
        fresh.updatedAt = SystemClock::shared().now();
        return fresh.encode().value();
    };
    DayLedger day = DayLedger::fresh("device-1", {2026, 3, 2}, FatigueState::zero({2026, 3, 2}));
    day.buckets = {{545, 15.0, 18.0, BucketState::watch, 12}};
    const std::string dayText = day.encode().value();
    std::filesystem::create_directories(snapshotFile().parent_path());
    std::filesystem::create_directories(dir / "days");

    for (const auto& c : test::oddFileCases()) {
        SCOPED_TRACE(c.name);
        if (!test::placeOddFile(c.kind, snapshotFile(), freshSnapshotText(), ReadLimit::recordBytes, dir / "elsewhere"))
            continue;
        ServerRun run = serveThenPing(readLine("posture://current"));
        expectPingAnsweredLast(run);
        expectBoundedMemory(run);
        ASSERT_EQ(run.lines().size(), 2u);
        const std::string body = bodyOf(Json::parse(run.lines()[0]), "posture://current");
        EXPECT_EQ(body == R"({"state":"app_not_running"})", !c.readable) << body;

        ASSERT_TRUE(test::placeOddFile(c.kind, dir / "days" / "2026-03-02.json", dayText, ReadLimit::recordBytes,
                                       dir / "elsewhere-days"));
        run = serveThenPing(readLine("posture://buckets/2026-03-02"));
        expectPingAnsweredLast(run);
        expectBoundedMemory(run);
        ASSERT_EQ(run.lines().size(), 2u);
        EXPECT_EQ(bodyOf(Json::parse(run.lines()[0]), "posture://buckets/2026-03-02") == "[]", !c.readable);
    }
}

TEST_F(HostileInputTest, ALineThatWouldBuildFarMoreThanItsLengthIsDroppedWithinBoundedMemory) {
    // About 15 MiB: an id of five million empty objects, each three bytes of text.
    auto pingWithIdOf = [](std::size_t emptyObjects) {
        std::string line = R"({"id":[)";
        line.reserve(emptyObjects * 3 + 32);
        for (std::size_t i = 0; i < emptyObjects; ++i) line += i == 0 ? "{}" : ",{}";
        return line + R"(],"method":"ping"})";
    };

    ServerRun amplifying = serveThenPing(pingWithIdOf(5'000'000));
    expectPingAnsweredLast(amplifying);
    expectBoundedMemory(amplifying);
    EXPECT_EQ(amplifying.lines().size(), 1u) << "an unparsable line gets no reply";

    // The largest id still taken is echoed whole: the line counts 3 elements plus 2 per empty object.
    const std::size_t largestTaken = (1'000'000 - 3) / 2;
    ServerRun largest = serveThenPing(pingWithIdOf(largestTaken));
    expectPingAnsweredLast(largest);
    expectBoundedMemory(largest);
    ASSERT_EQ(largest.lines().size(), 2u);
    EXPECT_EQ(Json::parse(largest.lines()[0])["id"].size(), largestTaken);
}

}  // namespace
}  // namespace ostrel
