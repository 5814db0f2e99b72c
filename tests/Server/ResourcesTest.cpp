/*
 * Tests resources/list and resources/read against a temporary support folder. Snapshot resources
 * are checked as exact body text built from the snapshot's blocks, and as
 * {"state":"app_not_running"} whenever the snapshot does not count. The disabled marker refuses
 * every read. Unknown URIs, missing URIs and malformed bucket dates get -32602 errors. Bucket
 * bodies come from per-day ledger files under days/, whether or not a snapshot exists. Most cases
 * use one fixture call, a single server run. The change test keeps one live server open across
 * several reads of the same file.
 */
#include <sys/stat.h>

#include <functional>

#include "Domain/DayLedger.hpp"
#include "LiveServer.hpp"
#include "ServerFixture.hpp"

namespace ostrel {
namespace {

using test::Json;
using test::monitoringExample;
using test::unavailableExample;

// These are all resources served from the snapshot, in the order readBodies returns them. Buckets
// are left out because they read day files instead.
const std::vector<std::string> snapshotUris = {"posture://current",  "posture://today", "posture://fatigue",
                                               "posture://settings", "posture://frame", "posture://config"};

class ResourcesTest : public test::ServerFixture {
protected:
    // Sends all reads in one server run and returns the bodies in URI order. bodyOf checks each
    // envelope along the way.
    std::vector<std::string> readBodies(const std::vector<std::string>& uris) {
        std::vector<Json> requests;
        for (const auto& uri : uris) requests.push_back(read(uri));
        std::vector<std::string> bodies;
        auto replies = call(requests);
        for (std::size_t i = 0; i < uris.size(); ++i) bodies.push_back(bodyOf(replies[i], uris[i]));
        return bodies;
    }
    std::string readBody(const std::string& uri) { return readBodies({uri})[0]; }

    // The tunables object exactly as the documented snapshot file holds it.
    static std::string exampleTunablesText() {
        // Cuts the object straight from the example file's text, so number formatting is compared
        // as written rather than as reserialized.
        const std::string& file = test::monitoringExampleText;
        // 11 is the length of "tunables": including both quotes and the colon, so `start` lands on
        // the object's opening brace.
        auto start = file.find(R"("tunables":)") + 11;
        // Takes up to and including the first two braces of the first "}}}" after start. The third
        // brace, which belongs to the enclosing objects, stays out.
        return file.substr(start, file.find("}}}", start) + 2 - start);
    }
};

// The whole reply is compared as text. The server sorts members alphabetically and writes every
// '/' as "\/", which is why the URIs read "posture:\/\/".
TEST_F(ResourcesTest, ListNamesTheSevenResourcesInOrder) {
    test::ServerRun run = test::runServer(R"({"id":1,"method":"resources/list"})"
                                          "\n",
                                          test::withSupport(dir.path()));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(
        run.out,
        R"J({"id":1,"jsonrpc":"2.0","result":{"resources":[)J"
        R"J({"description":"Live neck load, tilt and zone (honest unknowns)","mimeType":"application\/json","name":"Current posture","uri":"posture:\/\/current"},)J"
        R"J({"description":"Monitored time, healthy %, peak, nudges","mimeType":"application\/json","name":"Today summary","uri":"posture:\/\/today"},)J"
        R"J({"description":"Fatigue index, headroom, budget, ETA to high","mimeType":"application\/json","name":"Fatigue","uri":"posture:\/\/fatigue"},)J"
        R"J({"description":"Read-only settings summary","mimeType":"application\/json","name":"Settings","uri":"posture:\/\/settings"},)J"
        R"J({"description":"Full gated derived frame (DIY)","mimeType":"application\/json","name":"Derived frame","uri":"posture:\/\/frame"},)J"
        R"J({"description":"Bucket5m array for a date or 'today' (DIY)","mimeType":"application\/json","name":"5-minute buckets","uri":"posture:\/\/buckets\/{date}"},)J"
        R"J({"description":"Tunables, ranges, pending requests (DIY)","mimeType":"application\/json","name":"Tuning config","uri":"posture:\/\/config"}]}})J"
        "\n");
}

TEST_F(ResourcesTest, FreshSnapshotGivesEachBodyFromItsBlocks) {
    // writeSnapshot stamps updatedAt with the current time and returns that copy, so `t` is the
    // exact text the server should print.
    MCPSnapshot s = writeSnapshot(monitoringExample());
    std::string t = OstrelJSON::formatDate(s.updatedAt);
    auto bodies = readBodies(snapshotUris);
    EXPECT_EQ(bodies[0],
              R"({"confidence":0.91,"forward_tilt_deg":27.4,"neck_load_display":"16 kg","neck_load_kg":15.62,)"
              R"("reference_object":"watermelon","state":"watch","updated_at":")" +
                  t + R"("})");
    // The today body carries no updated_at member, and its date comes from the snapshot's own day.
    EXPECT_EQ(bodies[1], R"({"avg_kg":0,"date":"2026-03-02","healthy_pct":75,"heavy_min":20,"monitored_min":182,)"
                         R"("nudges":3,"peak_at":"2026-03-02T11:47:31Z","peak_kg":21.3,"streak_days":4,"unloads":2})");
    EXPECT_EQ(bodies[2], R"({"daily_load_ratio_pct":36,"fatigue_index":43,"headroom":58,"high_threshold":80})");
    EXPECT_EQ(
        bodies[3],
        R"({"app_version":"1.3.0","menu_bar_number":"fatigue","monitoring":true,"nudges_enabled":true,"unit":"kg"})");
    EXPECT_EQ(bodies[4],
              R"({"baseline_source":null,"confidence":0.91,"forward_head":true,"ht_pitch_deg":21.8,)"
              R"("ht_roll_valid":false,"ht_yaw_deg":-6.3,"ht_yaw_valid":true,"lean":"left","load_kg":15.62,)"
              R"("presence":true,"shoulder_elev":0.04,"shoulder_tilt":false,"state":"watch","tilt_deg":27.4,)"
              R"("updated_at":")" +
                  t + R"("})");
    // Pending requests come out as an empty array when the example has none, and algorithm_docs is
    // fixed text.
    EXPECT_EQ(bodies[5], R"({"algorithm_docs":"docs\/20-algorithms.md","pending_requests":[],"tunables":)" +
                             exampleTunablesText() + "}");
}

// Each member tested here is absent from the plain example, as
// FreshSnapshotGivesEachBodyFromItsBlocks shows. Setting it makes it appear in the body, in sorted
// position.
TEST_F(ResourcesTest, OptionalMembersAppearOnlyWhenTheSnapshotHasThem) {
    MCPSnapshot s = monitoringExample();
    s.baselineSource = "auto";
    s.fatigue.risingPerHour = 4.5;
    s.fatigue.etaToHighMin = 95;
    // A request without a value is written as "value":null rather than being left out, unlike the
    // optional fatigue members.
    s.config.pendingRequests = {{"R1", "high_fatigue", 70, "pending_user_approval"},
                                {"R2", "all", std::nullopt, "pending_user_approval"}};
    s = writeSnapshot(s);
    auto bodies = readBodies({"posture://current", "posture://fatigue", "posture://frame", "posture://config"});
    EXPECT_EQ(Json::parse(bodies[0])["baseline_source"], "auto");
    EXPECT_EQ(bodies[1], R"({"daily_load_ratio_pct":36,"eta_to_high_min":95,"fatigue_index":43,"headroom":58,)"
                         R"("high_threshold":80,"rising_per_hour":4.5})");
    EXPECT_EQ(Json::parse(bodies[2])["baseline_source"], "auto");
    // Searched for rather than compared whole, because the rest of the config body was already
    // pinned down by the test above.
    EXPECT_NE(
        bodies[3].find(
            R"("pending_requests":[{"key":"high_fatigue","request_id":"R1","status":"pending_user_approval","value":70},)"
            R"({"key":"all","request_id":"R2","status":"pending_user_approval","value":null}])"),
        std::string::npos)
        << bodies[3];
}

// Without a current load, both current and frame shrink to the run state and the stamp. An
// unavailable snapshot adds its reason.
TEST_F(ResourcesTest, WithoutALiveLoadTheStateIsTheRunState) {
    MCPSnapshot paused = unavailableExample();
    paused.runState = "paused";
    // Without a reason, the paused bodies hold no "reason" member at all.
    paused.unavailableReason.reset();
    paused = writeSnapshot(paused);
    std::string t = OstrelJSON::formatDate(paused.updatedAt);
    auto bodies = readBodies({"posture://current", "posture://frame"});
    EXPECT_EQ(bodies[0], R"({"state":"paused","updated_at":")" + t + R"("})");
    EXPECT_EQ(bodies[1], R"({"state":"paused","updated_at":")" + t + R"("})");

    MCPSnapshot unavailable = writeSnapshot(unavailableExample());
    EXPECT_EQ(readBody("posture://current"), R"({"reason":"camera_in_use","state":"unavailable","updated_at":")" +
                                                 OstrelJSON::formatDate(unavailable.updatedAt) + R"("})");
}

TEST_F(ResourcesTest, PostureStateFollowsTheLiveLoad) {
    struct Case {
        double kg;
        const char* state;
    };
    // The cases sit on either side of the two boundaries: 20.0 and above is heavy, 12.0 up to
    // 19.99 is watch, and below 12 is good.
    for (auto c : {Case{20.0, "heavy"}, Case{19.99, "watch"}, Case{12.0, "watch"}, Case{11.99, "good"}}) {
        SCOPED_TRACE(c.kg);
        MCPSnapshot s = monitoringExample();
        // The example carries a current block, so dereferencing it is fine here. Only the load
        // changes; the state the snapshot itself holds is ignored.
        s.current->neckLoadKg = c.kg;
        writeSnapshot(s);
        auto bodies = readBodies({"posture://current", "posture://frame"});
        EXPECT_EQ(Json::parse(bodies[0])["state"], c.state);
        EXPECT_EQ(Json::parse(bodies[1])["state"], c.state);
    }
}

TEST_F(ResourcesTest, SnapshotsThatDoNotCountGiveAppNotRunning) {
    const std::string notRunning = R"({"state":"app_not_running"})";
    struct Case {
        const char* name;
        std::function<void()> prepare;
    };
    MCPSnapshot quit = monitoringExample();
    quit.runState = "quit";
    // Further back than 64-bit nanoseconds can count from now.
    MCPSnapshot ancient = monitoringExample();
    ancient.updatedAt = *instantIfHeld(std::chrono::sys_days(std::chrono::year(1700) / 1 / 1));
    // The "dated 1700" case writes through writeMCPSnapshot directly, because writeSnapshot would
    // restamp updatedAt to now.
    const Case cases[] = {
        {"no file", [] {}},
        {"eleven seconds old", [&] { writeSnapshot(monitoringExample(), 11); }},
        {"run state quit", [&] { writeSnapshot(quit); }},
        {"dated 1700", [&] { ASSERT_TRUE(writeMCPSnapshot(ancient, snapshotFile())); }},
        {"marker with a blank", [&] { writeSnapshotText(R"({"disabled": true})"); }},
        {"not a snapshot", [&] { writeSnapshotText(R"({"schema_version":1})"); }},
        {"empty", [&] { writeSnapshotText(""); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The marker and text cases leave a file behind, so each case starts from none.
        std::filesystem::remove(snapshotFile());
        c.prepare();
        // Every snapshot resource gives the same body, with no stamp and no partial data.
        for (const auto& body : readBodies(snapshotUris)) EXPECT_EQ(body, notRunning);
    }
    // A snapshot that counts gives the body: stamped right before its read, since the server's clock is the real
    // one and a snapshot already seconds old would go stale while a slow machine starts the server. Ages near the
    // limit are the reader's own tests, which give it the time.
    writeSnapshot(monitoringExample());
    EXPECT_NE(readBody("posture://settings"), notRunning);
}

// The marker takes precedence over URI checks: unknown resources, a bad bucket date and a URI that
// is not a posture URI all get server_disabled rather than -32602.
TEST_F(ResourcesTest, DisabledMarkerRefusesEveryRead) {
    ASSERT_TRUE(writeMCPDisabledMarker(snapshotFile()));
    std::vector<std::string> uris = snapshotUris;
    // These extra URIs cover an unknown resource, a valid bucket URI, a bad bucket date and a URI
    // of no known form.
    for (const char* more : {"posture://nothing", "posture://buckets/today", "posture://buckets/bad", "x"}) {
        uris.push_back(more);
    }
    std::vector<Json> requests;
    for (const auto& uri : uris) requests.push_back(read(uri));
    for (const Json& reply : call(requests)) {
        EXPECT_EQ(errorOf(reply), (Json{{"code", -32011}, {"message", "server_disabled"}}));
    }
}

TEST_F(ResourcesTest, UnknownResourcesAndMissingUrisAreRefused) {
    writeSnapshot(monitoringExample());
    // Matching is exact: a changed letter case or a trailing slash makes the resource unknown. A
    // URI that is not a string is treated the same as no URI at all.
    auto replies = call({read("posture://Current"),
                         read("posture://current/"),
                         {{"method", "resources/read"}, {"params", {{"uri", 7}}}},
                         {{"method", "resources/read"}}});
    EXPECT_EQ(errorOf(replies[0]), (Json{{"code", -32602}, {"message", "unknown resource: posture://Current"}}));
    EXPECT_EQ(errorOf(replies[1]), (Json{{"code", -32602}, {"message", "unknown resource: posture://current/"}}));
    EXPECT_EQ(errorOf(replies[2]), (Json{{"code", -32602}, {"message", "missing uri"}}));
    EXPECT_EQ(errorOf(replies[3]), (Json{{"code", -32602}, {"message", "missing uri"}}));
}

// ---- Buckets ------------------------------------------------------------------------------------

class BucketsTest : public ResourcesTest {
protected:
    // Writes the ledger the application would leave, named by the day's text plus ".json" under
    // days/. Any earlier file for that day is replaced.
    void writeDay(const DayKey& day, std::vector<Bucket5m> buckets) {
        DayLedger ledger = DayLedger::fresh("DEVICE", day, FatigueState::zero(day));
        ledger.buckets = std::move(buckets);
        std::filesystem::create_directories(dir / "days");
        test::writeAll(dir / "days" / (day.text() + ".json"), ledger.encode().value());
    }
    // Keys come out sorted, 15.0 is printed as 15, and the unset avg_kg and max_kg of the second
    // bucket are left out rather than written as null.
    const std::string twoBucketsText =
        R"([{"avg_kg":15,"dominant_state":"watch","max_kg":18,"samples":12,"start_minute_of_day":545},)"
        R"({"dominant_state":"unknown","samples":3,"start_minute_of_day":550}])";
    const std::vector<Bucket5m> twoBuckets = {{545, 15.0, 18.0, BucketState::watch, 12},
                                              {550, std::nullopt, std::nullopt, BucketState::unknown, 3}};
};

// No snapshot is written, so the bucket bodies cannot depend on the app running. An empty day
// gives "[]".
TEST_F(BucketsTest, ADaysBucketsAreItsFilesBucketsWhetherOrNotTheAppRuns) {
    writeDay({2026, 3, 2}, twoBuckets);
    writeDay({2026, 3, 3}, {});
    EXPECT_EQ(readBody("posture://buckets/2026-03-02"), twoBucketsText);
    EXPECT_EQ(readBody("posture://buckets/2026-03-03"), "[]");
}

// Each reply line must equal the bytes OstrelJSON::serialize produces for that reply, including
// the escaping of the string id's slash and quotes.
TEST_F(BucketsTest, RepliesKeptBetweenReadsAreTheLinesTheJsonWriterWrites) {
    // Read three times in one run, the later replies from what the first one kept; ids of both kinds.
    writeDay({2026, 3, 2}, twoBuckets);
    const std::string uri = "posture://buckets/2026-03-02";
    const std::vector<Json> ids = {7, "seven/\"7\"", 8};
    std::string input;
    for (const Json& id : ids) {
        input += Json{{"jsonrpc", "2.0"}, {"id", id}, {"method", "resources/read"}, {"params", {{"uri", uri}}}}.dump() +
                 "\n";
    }
    test::ServerRun run = test::runServer(input, test::withSupport(dir.path()));
    ASSERT_EQ(run.status, 0) << run.err;
    const auto lines = run.lines();
    ASSERT_EQ(lines.size(), ids.size()) << run.out;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        Json item = {{"mimeType", "application/json"}, {"text", twoBucketsText}, {"uri", uri}};
        Json reply = {{"jsonrpc", "2.0"}, {"id", ids[i]}, {"result", {{"contents", Json::array({item})}}}};
        EXPECT_EQ(lines[i], OstrelJSON::serialize(reply).value()) << "reply " << i;
    }
}

// Three cases: a missing file, a file that is no ledger, and a date that is well formed but
// impossible. All three give an empty list rather than an error, because only the shape of the
// date is validated.
TEST_F(BucketsTest, MissingOrUnreadableDaysGiveAnEmptyList) {
    std::filesystem::create_directories(dir / "days");
    test::writeAll(dir / "days" / "2026-03-04.json", R"({"schema_version":1})");
    auto bodies =
        readBodies({"posture://buckets/2026-03-05", "posture://buckets/2026-03-04", "posture://buckets/2026-13-99"});
    for (const auto& body : bodies) EXPECT_EQ(body, "[]");
}

// Uses one live server per change. The first two reads let it keep a reply, and the third read,
// after the change, must show the new file regardless.
TEST_F(BucketsTest, OneServerSeesEveryChangeOfADayFile) {
    const DayKey day{2026, 3, 2};
    const std::filesystem::path file = dir / "days" / "2026-03-02.json";
    const std::string uri = "posture://buckets/2026-03-02";
    // The same length as twoBuckets' text, one count differing.
    const std::vector<Bucket5m> sameSize = {{545, 15.0, 18.0, BucketState::watch, 13}, twoBuckets[1]};
    std::string sameSizeText = twoBucketsText;
    // 12 is the length of "\"samples\":12", so the text keeps its length and only the count
    // changes.
    sameSizeText.replace(sameSizeText.find("\"samples\":12"), 12, "\"samples\":13");
    struct Change {
        std::string name;
        std::function<void()> apply;
        std::string body;
    };
    const std::vector<Change> changes = {
        {"replaced by another day", [&] { writeDay(day, {twoBuckets[0]}); },
         R"([{"avg_kg":15,"dominant_state":"watch","max_kg":18,"samples":12,"start_minute_of_day":545}])"},
        {"rewritten in place, same size, one nanosecond later",
         [&] {
             // The old times are kept so the file can be made to differ from before only in
             // content and in the nanosecond part of its modification time.
             struct stat before {};
             ASSERT_EQ(::stat(file.c_str(), &before), 0);
             writeDay(day, sameSize);
             timespec times[2] = {before.st_atim, before.st_mtim};
             // The modulo keeps tv_nsec in range. At 999999999 it wraps to 0, which moves the time
             // back, yet still differs from the old one.
             times[1].tv_nsec = (times[1].tv_nsec + 1) % 1'000'000'000;
             ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
         },
         sameSizeText},
        {"removed", [&] { std::filesystem::remove(file); }, "[]"},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        writeDay(day, twoBuckets);
        // A new server for each change, started after twoBuckets was rewritten, so every change
        // begins from the same file.
        test::LiveServer server(OSTREL_MCP_BINARY, dir.path());
        Json request = read(uri);
        request["id"] = 1;
        const std::string line = request.dump() + "\n";
        for (int i = 0; i < 2; ++i) {
            server.send(line);
            EXPECT_EQ(bodyOf(Json::parse(server.receive(1)), uri), twoBucketsText);
        }
        change.apply();
        server.send(line);
        EXPECT_EQ(bodyOf(Json::parse(server.receive(1)), uri), change.body);
        // finish closes the server's input and waits, so the exit status is known when it is
        // checked.
        server.finish();
        EXPECT_EQ(server.exitStatus(), 0);
    }
}

// Only "today" in lower case, or exactly ten ASCII characters in YYYY-MM-DD form, is accepted. The
// list also covers padding, an extra digit, a leading space, other separators, a path tail and
// non-ASCII digits.
TEST_F(BucketsTest, DateArgumentMustBeTodayOrTenAsciiCharacters) {
    std::vector<Json> requests;
    for (const char* arg : {"{date}", "", "2026-3-02", "2026-03-2", "2026/03/02", "20260302", "2026-03-021",
                            " 2026-03-02", "Today", "2026-03-02/../x", "\xd9\xa2\xd9\xa0\xd9\xa2\xd9\xa6-03-02"}) {
        requests.push_back(read(std::string("posture://buckets/") + arg));
    }
    for (const Json& reply : call(requests)) {
        EXPECT_EQ(errorOf(reply), (Json{{"code", -32602}, {"message", "date must be YYYY-MM-DD or 'today'"}}));
    }
}

TEST_F(BucketsTest, TodayIsTheLocalDateAndTheUriStaysAsAsked) {
    // At any moment at least one of these zones is on another date than UTC.
    struct Zone {
        const char* tz;
        int offsetS;
    };
    // These are POSIX TZ strings, where the sign after the name counts west of UTC, so "<+14>-14"
    // is UTC+14 and "<-12>+12" is UTC-12.
    for (auto zone : {Zone{"<+14>-14", 14 * 3600}, Zone{"<-12>+12", -12 * 3600}}) {
        SCOPED_TRACE(zone.tz);
        FixedOffsetCalendar local(zone.offsetS);
        Instant before = SystemClock::shared().now();
        DayKey today = DayKey::of(before, local);
        // Clears the previous zone's files, whose date could otherwise be this zone's UTC date or
        // local date.
        std::filesystem::remove_all(dir / "days");
        writeDay(today, twoBuckets);
        // Where the UTC date differs, it gets an empty day, so a server reading UTC finds a real
        // file and answers "[]" rather than the expected buckets.
        if (DayKey utcToday = DayKey::of(before, FixedOffsetCalendar(0)); utcToday != today) writeDay(utcToday, {});

        auto options = test::withSupport(dir.path());
        options.env.push_back(std::string("TZ=") + zone.tz);
        // The server learns the zone only from TZ in its environment. The date it reads comes from
        // its own clock.
        Json reply = call({read("posture://buckets/today")}, options)[0];
        if (DayKey::of(SystemClock::shared().now(), local) != today) continue;  // crossed midnight meanwhile
        EXPECT_EQ(bodyOf(reply, "posture://buckets/today"), twoBucketsText);
    }
}

}  // namespace
}  // namespace ostrel
