// The engine, the snapshot link and the server together, the way the application and an agent use
// them: a simulated monitoring run fills the support folder, the application's snapshot of its last
// update is written next to the day files, and the real server answers an agent from those files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "../Engine/PipelineHarness.hpp"
#include "Domain/LoadModel.hpp"
#include "Domain/Streak.hpp"
#include "MCPShared/SnakeCase.hpp"
#include "MCPShared/SnapshotBuilder.hpp"
#include "ServerFixture.hpp"

namespace ostrel::test {
namespace {

// The local zone's offset from UTC at `at`, as the C library (and so the server) sees it.
int localOffsetS(Instant at) {
    std::time_t t = static_cast<std::time_t>(unixSecondsFloor(at));
    std::tm local{};
    ::localtime_r(&t, &local);
    return static_cast<int>(local.tm_gmtoff);
}

std::int64_t rounded(double value) {
    return static_cast<std::int64_t>(std::llround(value));
}

class EndToEnd : public ServerFixture {
protected:
    // A simulated run of at least this long, heavy all the time so that fatigue and heavy minutes grow.
    static constexpr double minimumRunS = 20 * 60;
    static constexpr double bucketS = 5 * 60;
    static constexpr const char* appVersion = "2.3.1-e2e";

    // The run starts in the middle of a five-minute bucket and ends now, so the first bucket is known
    // without a race at its edge, and the snapshot is as fresh as the application's own.
    void SetUp() override {
        Instant now = SystemClock::shared().now();
        harness = std::make_unique<PipelineHarness>(SimScenario{SimScenario::MaxedOut{}}, localOffsetS(now));
        const LocalDateTime local = harness->calendar.local(now);
        const double intoBucketS = (local.minute % 5) * 60 + local.second;
        runS = minimumRunS + std::fmod(intoBucketS - bucketS / 2 + bucketS, bucketS);
        start = addSeconds(now, -runS);
        if (DayKey::of(start, harness->calendar) != DayKey::of(addSeconds(now, 60), harness->calendar)) {
            GTEST_SKIP() << "the run would cross local midnight";
        }
        harness->clock.set(start);
    }

    std::filesystem::path support() const { return harness->dir.path(); }

    std::unique_ptr<PipelineHarness> harness;
    double runS = 0;
    Instant start{};
};

TEST_F(EndToEnd, ServerReportsWhatTheEngineRecordedAndFilesTheAgentsRequest) {
    PipelineHarness& h = *harness;
    const Tuning tuning = Tuning::defaults();
    h.storeProfile();
    h.started(tuning);
    h.run(runS);
    ASSERT_FALSE(h.seen.empty());
    const EngineUpdate update = h.last();
    ASSERT_TRUE(update.runState.is<RunState::Monitoring>());
    ASSERT_TRUE(update.frame && update.frame->known());
    const DerivedFrame& frame = *update.frame->known();

    // The application's side: the snapshot of the newest update (written just before the server reads it, since
    // the server ignores one older than a few seconds), then the day saved on quitting.
    const SettingsBlock settings{.unit = "kg", .nudgesEnabled = false, .menuBarNumber = "fatigue", .monitoring = true};
    const DayKey today = h.today();
    const StreakInfo streakNow = streak(h.dayStore->recent(30), today);
    // The engine saves the day in each new minute just after publishing that frame's update, so the last update
    // can hold the revision before that save. What the quit must add is one save over the day as it stands now.
    const std::optional<DayLedger> savedWhileRunning = h.storedDay(today);
    ASSERT_TRUE(savedWhileRunning.has_value());
    bool saved = false;
    h.pipeline->shutdown([&] { saved = true; });
    h.executor.runUntilIdle();
    ASSERT_TRUE(saved);
    const auto dayText = readAll(support() / "days" / (today.text() + ".json"));
    const auto day = DayLedger::decode(dayText);
    ASSERT_TRUE(day.ok()) << dayText;
    const DayLedger& ledger = day.value();

    // The run was long and heavy enough to leave something worth reporting.
    ASSERT_GT(update.fatigue.fatigue, 1.0);
    ASSERT_GT(ledger.heavySeconds, 60);
    // Every bucket boundary the run crossed closed a bucket, and quitting closed the one being filled.
    const auto expectedBuckets = static_cast<std::size_t>((bucketS / 2 + runS) / bucketS);
    ASSERT_GE(ledger.buckets.size(), expectedBuckets);

    // The agent's side, in one server run over the same folder.
    const TuningKey requestedKey = TuningKey::highFatigue;
    const std::string wireKey = snakeCase(rawValue(requestedKey));
    const ClosedRange allowed = range(requestedKey);
    const double requestedValue = (allowed.lowerBound + allowed.upperBound) / 2;
    ASSERT_NE(requestedValue, tuningValue(tuning, requestedKey));
    const std::string dayUri = "posture://buckets/" + today.text();

    const MCPSnapshot snapshot =
        buildSnapshot(update, settings, tuning, {}, streakNow, appVersion, SystemClock::shared().now());
    ASSERT_TRUE(writeMCPSnapshot(snapshot, mcpSnapshotPath(support())).ok());
    ServerOptions options = withSupport(support());
    if (const char* tz = std::getenv("TZ")) options.env.push_back(std::string("TZ=") + tz);
    const std::vector<Json> replies = call(
        {
            {{"method", "initialize"},
             {"params",
              {{"protocolVersion", "2024-11-05"},
               {"capabilities", Json::object()},
               {"clientInfo", {{"name", "e2e"}, {"version", "1"}}}}}},
            read("posture://current"),
            read("posture://fatigue"),
            read("posture://today"),
            read("posture://frame"),
            read("posture://settings"),
            read(dayUri),
            read("posture://buckets/today"),
            tool("request_tuning_change", {{"key", wireKey}, {"value", requestedValue}}),
        },
        options);
    ASSERT_EQ(replies.size(), 9u);
    // The server's "today" is the real clock's: a slow machine may have carried it past local midnight since the
    // run was set up, and then "today" is rightly another day.
    const bool serverSawTheRunsDay = DayKey::of(SystemClock::shared().now(), h.calendar) == today;

    EXPECT_EQ(replies[0]["result"]["serverInfo"]["version"], snapshot.appVersion);

    {
        SCOPED_TRACE("posture://current");
        const Json current = Json::parse(bodyOf(replies[1], "posture://current"));
        EXPECT_EQ(current["state"], std::string(rawValue(postureState(frame.zone))));
        EXPECT_DOUBLE_EQ(current["neck_load_kg"].get<double>(), frame.loadKg);
        EXPECT_DOUBLE_EQ(current["forward_tilt_deg"].get<double>(), frame.tiltDeg);
        EXPECT_DOUBLE_EQ(current["confidence"].get<double>(), frame.confidence);
        EXPECT_EQ(current["neck_load_display"], displayWeight(frame.loadKg, WeightUnit::kg));
        EXPECT_EQ(current["reference_object"], std::string(CurrentBlock::referenceObjectWords.at(
                                                   static_cast<std::size_t>(referenceObjectForKg(frame.loadKg)))));
        EXPECT_EQ(current["updated_at"], OstrelJSON::formatDate(snapshot.updatedAt));
    }
    {
        SCOPED_TRACE("posture://fatigue");
        const Json fatigue = Json::parse(bodyOf(replies[2], "posture://fatigue"));
        EXPECT_EQ(fatigue["fatigue_index"], rounded(update.fatigue.fatigue));
        EXPECT_EQ(fatigue["headroom"], rounded(update.fatigue.headroom()));
        EXPECT_EQ(fatigue["daily_load_ratio_pct"], rounded(update.fatigue.dailyLoadRatio * 100));
        EXPECT_EQ(fatigue["high_threshold"], rounded(tuning.highFatigue));
    }
    {
        SCOPED_TRACE("posture://today");
        // The saved day is the engine's last ledger with the bucket being filled closed at quit, saved once more
        // by the quit; only the revision differs. Compared as day-file text: the file keeps instants to the second.
        DayLedger live = update.todayLedger;
        EXPECT_EQ(ledger.rev, savedWhileRunning->rev + 1);
        EXPECT_THAT(savedWhileRunning->rev - live.rev, testing::AnyOf(0, 1));
        live.rev = ledger.rev;
        ASSERT_EQ(ledger.buckets.size(), live.buckets.size() + 1);
        if (!live.buckets.empty()) {
            EXPECT_GT(ledger.buckets.back().startMinuteOfDay, live.buckets.back().startMinuteOfDay);
        }
        live.buckets.push_back(ledger.buckets.back());
        EXPECT_EQ(ledger.encode().value(), live.encode().value());
        const Json summary = Json::parse(bodyOf(replies[3], "posture://today"));
        EXPECT_EQ(summary["date"], today.text());
        EXPECT_EQ(summary["monitored_min"], ledger.monitoredSeconds / 60);
        EXPECT_EQ(summary["heavy_min"], ledger.heavySeconds / 60);
        EXPECT_EQ(summary["healthy_pct"], rounded(100.0 * ledger.healthySeconds / ledger.monitoredSeconds));
        EXPECT_EQ(summary["nudges"], ledger.nudgesShown);
        EXPECT_EQ(summary["unloads"], ledger.unloads);
        EXPECT_EQ(summary["streak_days"], streakNow.current);
        ASSERT_TRUE(update.fatigue.peak.has_value());
        EXPECT_DOUBLE_EQ(summary["peak_kg"].get<double>(), update.fatigue.peak->kg);
        EXPECT_EQ(summary["peak_at"], OstrelJSON::formatDate(update.fatigue.peak->at));
        // A run in one heavy posture peaks at least as high as any of its closed buckets.
        for (const auto& bucket : ledger.buckets) {
            if (bucket.maxKg) {
                EXPECT_GE(update.fatigue.peak->kg, *bucket.maxKg);
            }
        }
    }
    {
        SCOPED_TRACE("posture://frame");
        const Json body = Json::parse(bodyOf(replies[4], "posture://frame"));
        EXPECT_DOUBLE_EQ(body["tilt_deg"].get<double>(), frame.tiltDeg);
        EXPECT_DOUBLE_EQ(body["load_kg"].get<double>(), frame.loadKg);
        EXPECT_DOUBLE_EQ(body["ht_pitch_deg"].get<double>(), frame.htPitchDeg);
        EXPECT_EQ(body["presence"], frame.presence);
        EXPECT_EQ(body["forward_head"], frame.patterns.forwardHead);
        EXPECT_EQ(body["state"], std::string(rawValue(postureState(frame.zone))));
    }
    {
        SCOPED_TRACE("posture://settings");
        const Json body = Json::parse(bodyOf(replies[5], "posture://settings"));
        EXPECT_EQ(body["unit"], settings.unit);
        EXPECT_EQ(body["menu_bar_number"], settings.menuBarNumber);
        EXPECT_EQ(body["monitoring"], settings.monitoring);
        EXPECT_EQ(body["app_version"], appVersion);
    }
    {
        SCOPED_TRACE("posture://buckets");
        const Json buckets = Json::parse(bodyOf(replies[6], dayUri));
        ASSERT_TRUE(buckets.is_array());
        ASSERT_EQ(buckets.size(), ledger.buckets.size());
        const int firstStartMin = h.calendar.local(start).minuteOfDay() / 5 * 5;
        for (std::size_t i = 0; i < buckets.size(); ++i) {
            SCOPED_TRACE(i);
            const Bucket5m& saved = ledger.buckets[i];
            EXPECT_EQ(Bucket5m::fromJson(buckets[i]), saved);
            EXPECT_EQ(buckets[i]["start_minute_of_day"], firstStartMin + 5 * static_cast<int>(i));
            ASSERT_TRUE(saved.avgKg.has_value());
            EXPECT_DOUBLE_EQ(buckets[i]["avg_kg"].get<double>(), *saved.avgKg);
            EXPECT_EQ(buckets[i]["dominant_state"], std::string(rawValue(saved.dominantState)));
        }
        // "today" names the same day as the application's calendar.
        if (serverSawTheRunsDay) {
            EXPECT_EQ(Json::parse(bodyOf(replies[7], "posture://buckets/today")), buckets);
        }
    }
    {
        SCOPED_TRACE("request_tuning_change");
        const Json answer = Json::parse(toolTextOf(replies[8]));
        EXPECT_EQ(answer["status"], "pending_user_approval");
        const std::string id = answer["request_id"].get<std::string>();
        ASSERT_TRUE(Uuid::parse(id).has_value()) << id;

        const std::filesystem::path inbox = support() / "mcp" / "inbox";
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(inbox)) files.push_back(entry.path());
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(files[0].filename(), id + ".json");
        struct stat info {};
        ASSERT_EQ(::stat(files[0].c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);

        const Json request = Json::parse(readAll(files[0]));
        EXPECT_EQ(request["request_id"], id);
        EXPECT_EQ(request["status"], "pending_user_approval");
        EXPECT_EQ(request["key"], wireKey);
        EXPECT_DOUBLE_EQ(request["value"].get<double>(), requestedValue);

        // The engine takes the filed request as the application's inbox watcher hands it on: the
        // wire name matched against the tunables' converted names, the value as a patch.
        std::optional<TuningKey> filedKey;
        for (TuningKey key : allTuningKeys) {
            if (snakeCase(rawValue(key)) == request["key"].get<std::string>()) filedKey = key;
        }
        ASSERT_EQ(filedKey, requestedKey);
        auto patched = applyTuningPatch(
            tuning,
            TuningPatch{.key = *filedKey, .value = request["value"].get<double>(), .requestID = *Uuid::parse(id)});
        ASSERT_TRUE(patched.ok());
        EXPECT_DOUBLE_EQ(tuningValue(patched.value(), requestedKey), requestedValue);
        EXPECT_EQ(patched.value().source(requestedKey), TuningSource::mcp);
    }
}

}  // namespace
}  // namespace ostrel::test
