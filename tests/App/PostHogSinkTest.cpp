/*
 * Tests the sink that queues analytics events and posts them as one gzipped JSON batch to a
 * capture service, here a loopback HTTP server. The fixture builds one CaptureClient on manual
 * timers and a fake clock, and makePostHogSink wraps it; events go in through send and leave on
 * flush, at 20 queued events, or when the flush interval passes on the manual timers. Every
 * finished request, failed or not, bumps a counter that tests wait on by pumping the Qt event
 * loop, while timers.advance fires retries and timed sends. Standalone tests cover which keys and
 * hosts make a sink, the batch URL and the retry delay.
 */
#include "Analytics/PostHogSink.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "Analytics/JSONLSink.hpp"
#include "DesignSystem/ManualTimers.hpp"
#include "LoopbackHttp.hpp"
#include "TempDir.hpp"

namespace ostrel {
namespace {

using Json = OstrelJSON::Json;

// Not a real project key: no test can reach the real service.
const std::string testKey = "test-project-key";

// The server inflates a gzip body itself (and refuses one that does not inflate), so the body it
// records is the batch as the client wrote it.
Json batchOf(const test::LoopbackHttp::Request& request) {
    // A body that does not parse yields a default Json, so the checks on it fail instead of
    // throwing.
    auto parsed = OstrelJSON::parse(request.body);
    return parsed ? parsed.value() : Json();
}

// Runs the event loop until `done` holds; false after 5 s of real time (only loopback traffic is awaited).
bool waitUntil(const std::function<bool()>& done) {
    // Real time, not the FakeClock, since loopback replies arrive in real time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        // Each pass blocks at most 10 ms, letting queued network signals and replies be handled.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

AnalyticsEvent eventWith(AnalyticsParams params, const Uuid& session) {
    // The event's own time is fixed at 1000 s after the epoch, which the first test shows is not
    // the timestamp sent.
    return AnalyticsEvent{EventName::nudgeShown, std::move(params), session, instantFromUnixSeconds(1'000)};
}

class PostHogSinkTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so clock exists before timers and timers before
    // client; the connection counts every finished request, whether it succeeded or failed.
    PostHogSinkTest() : timers(clock), client(timers) {
        QObject::connect(&client, &CaptureClient::requestFinished, [this] { ++finished; });
    }
    std::shared_ptr<AnalyticsSink> makeSink(const std::string& host) {
        auto sink = makePostHogSink(testKey, host, "device-7", client, clock);
        QCoreApplication::processEvents();  // the client is set up by a queued call
        return sink;
    }
    bool waitForFinished(int count) {
        return waitUntil([&] { return finished >= count; });
    }

    FakeClock clock;
    test::ManualTimerFactory timers;
    CaptureClient client;
    test::LoopbackHttp server;
    int finished = 0;
    Uuid session = Uuid::random();
};

TEST_F(PostHogSinkTest, FlushPostsOneGzippedBatchWithTheEventsAsTheSinkPassedThem) {
    auto sink = makeSink(server.url());
    ASSERT_TRUE(sink);
    // The session_id given here is replaced by the event's session, as the expected properties
    // below show.
    sink->send(eventWith({{"screen", std::string("home")},
                          {"count", std::int64_t{3}},
                          {"ratio", 0.25},
                          {"opted_in", true},
                          {"session_id", std::string("not-this-one")}},
                         session));
    sink->send(eventWith({}, session));
    sink->flush();
    ASSERT_TRUE(waitForFinished(1));

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/batch/");
    EXPECT_EQ(requests[0].contentEncoding, "gzip");
    EXPECT_EQ(requests[0].contentType, "application/json");
    const Json batch = batchOf(requests[0]);
    ASSERT_TRUE(batch.is_object());
    EXPECT_TRUE(batch["api_key"] == testKey) << "the batch carries the project key";
    ASSERT_EQ(batch["batch"].size(), 2u);

    const Json expected = {
        {"screen", "home"}, {"count", 3}, {"ratio", 0.25}, {"opted_in", true}, {"session_id", session.toString()}};
    EXPECT_EQ(batch["batch"][0]["properties"], expected);
    EXPECT_EQ(batch["batch"][1]["properties"], (Json{{"session_id", session.toString()}}));
    // Collecting the ids in a set shows each event got its own uuid.
    std::set<std::string> uuids;
    for (const Json& event : batch["batch"]) {
        EXPECT_EQ(event["event"], "nudge_shown");
        EXPECT_EQ(event["distinct_id"], "device-7");
        EXPECT_EQ(event["timestamp"], OstrelJSON::formatDate(clock.now()));  // capture time, not the event's own
        EXPECT_TRUE(Uuid::parse(event["uuid"].get<std::string>()));
        uuids.insert(event["uuid"].get<std::string>());
    }
    EXPECT_EQ(uuids.size(), 2u);
}

// Twenty sends post without any flush; the twenty-first waits until the flush interval passes on
// the manual timers.
TEST_F(PostHogSinkTest, SendsAtTwentyQueuedEventsAndEveryThirtySeconds) {
    auto sink = makeSink(server.url());
    for (int i = 0; i < 20; ++i) sink->send(eventWith({{"n", std::int64_t{i}}}, session));
    ASSERT_TRUE(waitForFinished(1));
    EXPECT_EQ(batchOf(server.requests()[0])["batch"].size(), 20u);

    sink->send(eventWith({{"n", std::int64_t{20}}}, session));
    // Lets the queued send reach the client before the timers are advanced.
    QCoreApplication::processEvents();
    timers.advance(CaptureClient::flushIntervalS);
    ASSERT_TRUE(waitForFinished(2));
    const Json second = batchOf(server.requests()[1])["batch"];
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0]["properties"]["n"], 20);
}

TEST_F(PostHogSinkTest, ServerErrorIsRetriedWithTheSameBatchAfterFiveSeconds) {
    // The first reply is 503; the retry after 5 s must carry the same event uuid, so the batch is
    // resent, not rebuilt.
    server.answerNext({503});
    auto sink = makeSink(server.url());
    sink->send(eventWith({}, session));
    sink->flush();
    ASSERT_TRUE(waitForFinished(1));
    timers.advance(5.0);
    ASSERT_TRUE(waitForFinished(2));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(batchOf(requests[1])["batch"][0]["uuid"], batchOf(requests[0])["batch"][0]["uuid"]);
}

TEST_F(PostHogSinkTest, NetworkErrorIsRetried) {
    int port = 0;
    { port = test::LoopbackHttp().port(); }  // a port with nobody listening
    auto sink = makeSink("http://127.0.0.1:" + std::to_string(port));
    sink->send(eventWith({}, session));
    sink->flush();
    ASSERT_TRUE(waitForFinished(1));

    // A new server on the same port is listening before the 5 s retry fires and receives the
    // one-event batch.
    test::LoopbackHttp revived(port);
    timers.advance(5.0);
    ASSERT_TRUE(waitForFinished(2));
    ASSERT_EQ(revived.requests().size(), 1u);
    EXPECT_EQ(batchOf(revived.requests()[0])["batch"].size(), 1u);
}

TEST_F(PostHogSinkTest, ClientErrorDropsTheBatch) {
    // After a 400 the batch is dropped: 300 s of timers bring no resend, so the second request
    // holds only n = 2.
    server.answerNext({400});
    auto sink = makeSink(server.url());
    sink->send(eventWith({{"n", std::int64_t{1}}}, session));
    sink->flush();
    ASSERT_TRUE(waitForFinished(1));
    timers.advance(300.0);

    sink->send(eventWith({{"n", std::int64_t{2}}}, session));
    sink->flush();
    ASSERT_TRUE(waitForFinished(2));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    const Json batch = batchOf(requests[1])["batch"];
    ASSERT_EQ(batch.size(), 1u);
    EXPECT_EQ(batch[0]["properties"]["n"], 2);
}

// The first 20 events hit the threshold and fail with 503; 985 more queue during the wait, 1005 in
// all, and the cap keeps the newest 1000, so n runs 5 to 1004.
TEST_F(PostHogSinkTest, QueueKeepsTheNewestThousandEventsWhileTheServiceFails) {
    server.answerNext({503});
    auto sink = makeSink(server.url());
    for (int i = 0; i < 20; ++i) sink->send(eventWith({{"n", std::int64_t{i}}}, session));
    ASSERT_TRUE(waitForFinished(1));
    for (int i = 20; i < 1005; ++i) sink->send(eventWith({{"n", std::int64_t{i}}}, session));
    QCoreApplication::processEvents();
    timers.advance(5.0);
    ASSERT_TRUE(waitForFinished(2));
    const Json batch = batchOf(server.requests()[1])["batch"];
    ASSERT_EQ(batch.size(), CaptureClient::maxQueuedEvents);
    EXPECT_EQ(batch.front()["properties"]["n"], 5);
    EXPECT_EQ(batch.back()["properties"]["n"], 1004);
}

// The hub is built with false and given a real sink, then tracks one event and runs its executor
// to idle.
TEST_F(PostHogSinkTest, AnalyticsOffAtLaunchSendsNothingToTheService) {
    test::TempDir folder;
    FakeClock hubClock;
    ManualExecutor telemetry(hubClock);
    Analytics hub(telemetry, std::make_shared<JSONLSink>(folder.path()), makeSink(server.url()), false, Uuid::random());
    hub.track(PauseUsedPayload{}, hubClock.now());
    telemetry.runUntilIdle();
    QCoreApplication::processEvents();

    // The same client still delivers what its sink is handed directly: only that event arrives.
    auto marker = makeSink(server.url());
    marker->send(eventWith({{"marker", true}}, session));
    marker->flush();
    ASSERT_TRUE(waitForFinished(1));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const Json batch = batchOf(requests[0])["batch"];
    ASSERT_EQ(batch.size(), 1u);
    EXPECT_EQ(batch[0]["properties"]["marker"], true);
}

// An empty key, an empty host or plain http to a non-loopback host all make no sink; https and
// loopback http do.
TEST(PostHogSinkFactory, NoKeyNoHostOrARefusedHostMakesNoSink) {
    FakeClock clock;
    test::ManualTimerFactory timers(clock);
    CaptureClient client(timers);
    struct Case {
        std::string key, host;
        bool made;
    } cases[] = {
        {"", "https://ingest.example.com", false},     {testKey, "", false},
        {testKey, "http://ingest.example.com", false}, {testKey, "https://ingest.example.com", true},
        {testKey, "http://127.0.0.1:9", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(makePostHogSink(c.key, c.host, "device", client, clock) != nullptr, c.made);
    }
}

TEST(CaptureBatchUrl, HttpsOrLoopbackOnly) {
    struct Case {
        const char* host;
        const char* url;  // empty: refused
    } cases[] = {
        {"https://ingest.example.com", "https://ingest.example.com/batch/"},
        {"https://ingest.example.com/", "https://ingest.example.com/batch/"},
        {"https://example.com/ingest", "https://example.com/ingest/batch/"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080/batch/"},
        {"http://[::1]:8080", "http://[::1]:8080/batch/"},
        {"http://localhost:8080", "http://localhost:8080/batch/"},
        {"http://ingest.example.com", ""},
        {"http://127.0.0.1.example.com", ""},
        {"ftp://127.0.0.1", ""},
        {"ingest.example.com", ""},
        {"https://", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        auto url = captureBatchUrl(c.host);
        EXPECT_EQ(url ? url->toString().toStdString() : std::string(), c.url);
    }
}

// The delay doubles from 5 s per failure and is capped at 300 s: failure 6 gives 160, failure 7
// would give 320 and yields 300.
TEST(CaptureRetryDelay, GrowsFromFiveSecondsToFiveMinutes) {
    const double expected[] = {5, 10, 20, 40, 80, 160, 300, 300};
    for (int failures = 1; failures <= 8; ++failures) {
        EXPECT_EQ(captureRetryDelayS(failures), expected[failures - 1]) << failures;
    }
    EXPECT_EQ(captureRetryDelayS(1'000), 300);
}

}  // namespace
}  // namespace ostrel
