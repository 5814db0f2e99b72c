/*
 * Tests JSONLSink, which appends each AnalyticsEvent as one encoded JSON line to events.jsonl
 * inside the folder it is given. One test follows an error report from ErrorReporter through
 * Analytics to the exact bytes on disk. The others check folder and file creation with owner-only
 * modes and appends on later sends, refusal of events with non-finite numbers, a retry after a
 * failed write, and two writers on the same file never mixing their lines.
 */
#include "Analytics/JSONLSink.hpp"

#include <cmath>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "Analytics/ErrorReporter.hpp"
#include "EventRun.hpp"
#include "IsoInstant.hpp"
#include "TempDir.hpp"
#include "TextLines.hpp"

namespace ostrel {
namespace {

using test::linesOf;
using test::modeOf;
using test::readAll;
using test::runID;
using test::TempDir;
using test::utc;

TEST(JSONLSinkTest, ReportedErrorBecomesOneExactLineInTheEventsLog) {
    TempDir dir;
    FakeClock clock;
    ManualExecutor executor(clock);
    Analytics hub(executor, std::make_shared<JSONLSink>(dir / "events"), nullptr, false, runID);
    ErrorReporter reporter(hub);
    // The report is 900 ms past the second, yet the logged timestamp reads 08:15:00. The fraction
    // is dropped, not rounded up.
    reporter.report(OstError::modelLoadFallback(), utc("2026-03-01T08:15:00Z") + std::chrono::milliseconds(900));
    executor.runUntilIdle();
    // Parameter keys come out in sorted order, independent of the order in which the payload lists
    // them.
    EXPECT_EQ(readAll(dir / "events" / "events.jsonl"),
              R"({"name":"app_error","params":{"code":"OST-MDL110","count":1,"domain":"mdl","fatal":false,)"
              R"("message_key":"model.load.fallback"},"session_id":"0F8E2C4A-9B1D-4E6F-A3C5-7D9E1B2F4A60",)"
              R"("timestamp":"2026-03-01T08:15:00Z"})"
              "\n");
}

TEST(JSONLSinkTest, FirstSendCreatesPrivateFolderAndFileAndLaterSendsAppend) {
    TempDir dir;
    JSONLSink sink(dir / "support" / "events");
    // The sink is given a folder and names its file events.jsonl inside it.
    EXPECT_EQ(sink.fileURL(), dir / "support" / "events" / "events.jsonl");
    AnalyticsEvent first{EventName::appLaunched, {{"first_launch", true}}, runID, utc("2026-03-01T08:00:00Z")};
    AnalyticsEvent second{EventName::dashboardOpened, {}, runID, utc("2026-03-01T08:01:00Z")};

    sink.send(first);
    std::string afterOne = readAll(sink.fileURL());
    EXPECT_EQ(afterOne, first.encode().value() + "\n");
    // The first send creates both missing folder levels. The folder is readable only by its owner,
    // and so is the file.
    EXPECT_EQ(modeOf(dir / "support" / "events"), 0700u);
    EXPECT_EQ(modeOf(sink.fileURL()), 0600u);

    sink.send(second);
    EXPECT_EQ(readAll(sink.fileURL()), afterOne + second.encode().value() + "\n");
    auto lines = linesOf(readAll(sink.fileURL()));
    ASSERT_EQ(lines.size(), 2u);
    // A written line decodes back to an event equal to the one sent.
    EXPECT_EQ(AnalyticsEvent::decode(lines[1]).value(), second);
}

TEST(JSONLSinkTest, EventThatCannotBeEncodedLeavesTheLogUntouched) {
    TempDir dir;
    JSONLSink sink(dir.path());
    // NaN cannot be written as a JSON number, so the send writes nothing and does not even create
    // the file.
    sink.send(AnalyticsEvent{EventName::nudgeShown, {{"kg", std::nan("")}}, runID, utc("2026-03-01T08:00:00Z")});
    EXPECT_FALSE(std::filesystem::exists(sink.fileURL()));

    AnalyticsEvent good{EventName::dashboardOpened, {}, runID, utc("2026-03-01T08:00:00Z")};
    sink.send(good);
    // Infinity is refused the same way, after a good line, which stays the only content.
    sink.send(AnalyticsEvent{EventName::nudgeShown, {{"kg", INFINITY}}, runID, utc("2026-03-01T08:00:01Z")});
    EXPECT_EQ(readAll(sink.fileURL()), good.encode().value() + "\n");
}

TEST(JSONLSinkTest, UnwritableLogLosesTheEventSilentlyAndTheNextOneTriesAgain) {
    TempDir dir;
    // A plain file where the folder should be: the folder cannot be made.
    test::writeAll(dir / "events", "not a folder");
    JSONLSink sink(dir / "events");
    AnalyticsEvent event{EventName::dashboardOpened, {}, runID, utc("2026-03-01T08:00:00Z")};
    // This send fails without throwing, and the event is lost.
    sink.send(event);
    std::filesystem::remove(dir / "events");
    // The sink keeps no memory of the failure. With the obstacle gone, it creates the folder and
    // writes, so only this second event is in the log.
    sink.send(event);
    EXPECT_EQ(readAll(sink.fileURL()), event.encode().value() + "\n");
}

TEST(JSONLSinkTest, ConcurrentWritersNeverInterleaveLines) {
    TempDir dir;
    constexpr int perWriter = 200;
    auto write = [&](const std::string& surface) {
        // Each thread has its own sink on the same folder, so any guard must hold across separate
        // sink objects, not just within one.
        JSONLSink sink(dir.path());
        for (int i = 0; i < perWriter; ++i)
            sink.send(AnalyticsEvent{EventName::fakeDoorTeaserClicked,
                                     {{"surface", surface}, {"i", std::int64_t{i}}},
                                     runID,
                                     utc("2026-03-01T08:00:00Z")});
    };
    // Long lines, so that an interleaving would cut through them.
    std::thread a(write, std::string(6000, 'a'));
    std::thread b(write, std::string(6000, 'b'));
    a.join();
    b.join();
    auto lines = linesOf(readAll(dir / "events.jsonl"));
    // 400 lines: none lost, and none merged with another.
    ASSERT_EQ(lines.size(), 2u * perWriter);
    // Each line must decode on its own. A failing line is shown by its first 80 characters.
    for (const auto& line : lines) ASSERT_TRUE(AnalyticsEvent::decode(line).ok()) << line.substr(0, 80);
}

}  // namespace
}  // namespace ostrel
