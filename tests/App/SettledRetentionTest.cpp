// The start-up's deletion of old days: the decisions on the two reads and on the keep period the last launch found,
// and the reads, the record and the deletion over time.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "App/KeepPeriodRecord.hpp"
#include "App/LaunchTracking.hpp"
#include "App/SettledRetention.hpp"
#include "App/StartupRetention.hpp"
#include "Foundation/Calendar.hpp"
#include "Foundation/Clock.hpp"
#include "Foundation/Executor.hpp"
#include "Foundation/OstrelJSON.hpp"
#include "Store/CalibrationStore.hpp"
#include "Store/DayStore.hpp"
#include "TempDir.hpp"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

const fs::path settingsFile = "/home/someone/.config/OstrelPosture/OstrelPosture.ini";

// A read that holds settings: `stored` is the keep period's value, if any.
KeepPeriodLook holding(const std::string& text, std::optional<QVariant> stored,
                       std::optional<Instant> installedAt = std::nullopt) {
    return {.writers = FileWriters::none,
            .text = text,
            .keep = {.outcome = SettingsCheck::Outcome::readable,
                     .fileIs = {},
                     .resumesOnce = {},
                     .file = settingsFile,
                     .stored = std::move(stored),
                     .setAsideCopy = std::optional<fs::path>(),
                     .skipsLines = false,
                     .keptCopy = std::nullopt},
            .installedAt = installedAt};
}

// Checks a line that keeps every day: one line, of the form every such line has, naming each of `named`.
void expectKeepingAll(const std::string& line, const std::vector<std::string>& named) {
    EXPECT_TRUE(line.starts_with("keeping all days for now — ")) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    for (const std::string& name : named) EXPECT_NE(line.find(name), std::string::npos) << name << "\n" << line;
}

TEST(SettledRetentionTest, AKeepPeriodIsFoundOnlyOnTwoReadsThatAgree) {
    // 23:30 UTC: already the next day east of UTC, still the same day west of it.
    const Instant installed = OstrelJSON::parseDate("2025-09-01T23:30:00Z").value();
    const FixedOffsetCalendar east(9 * 3600);
    const FixedOffsetCalendar west(-4 * 3600);
    const std::string forever = "[General]\nostrel.retention=forever\n";
    const std::string bare = "[General]\nostrel.installedAt=x\n";
    const std::string tryAgain = "deleting old days is tried again at the next launch";
    struct Case {
        const char* what;
        KeepPeriodLook launch;
        KeepPeriodLook again;
        const Calendar* calendar;
        std::optional<KeepPeriodFound> found;
        // What the line says, when every day is kept.
        std::vector<std::string> named = {};
    };
    auto changed = [](KeepPeriodLook look, auto change) {
        change(look);
        return look;
    };
    const std::vector<Case> cases = {
        {"the same chosen keep period", holding(forever, QString("forever")), holding(forever, QString("forever")),
         &east, KeepPeriodFound::chosen(RetentionPolicy::forever)},
        {"no keep period stored, east of UTC: the default, from the local date the settings were made on",
         holding(bare, std::nullopt, installed), holding(bare, std::nullopt, installed), &east,
         KeepPeriodFound::byDefault({2025, 9, 2})},
        {"the same, west of UTC", holding(bare, std::nullopt, installed), holding(bare, std::nullopt, installed), &west,
         KeepPeriodFound::byDefault({2025, 9, 1})},
        {"no keep period stored, and no moment the settings were made", holding(bare, std::nullopt),
         holding(bare, std::nullopt), &east, std::nullopt, {settingsFile.string(), "ostrel.installedAt", "Settings →"}},
        {"where the system cannot tell of writers", holding("a", QString("d30")),
         changed(holding("a", QString("d30")), [](auto& l) { l.writers = FileWriters::unknown; }), &east,
         KeepPeriodFound::chosen(RetentionPolicy::d30)},
        {"the keep period changed between the reads", holding("[General]\nostrel.unit=lb\n", std::nullopt, installed),
         holding(forever, QString("forever"), installed), &east, std::nullopt, {"changed", tryAgain}},
        {"the settings made between the reads", holding(bare, std::nullopt), holding(bare, std::nullopt, installed),
         &east, std::nullopt, {"changed", tryAgain}},
        // The program's own saves between the reads: the launch noting itself.
        {"other text with the same keep period", holding(forever, QString("forever")),
         holding(forever + "ostrel.launchedBefore=true\n", QString("forever"), installed), &east,
         KeepPeriodFound::chosen(RetentionPolicy::forever)},
        {"no settings at the launch's read", changed(holding("", std::nullopt), [](auto& l) { l.text = std::nullopt; }),
         holding(forever, QString("forever")), &east, std::nullopt, {"held no settings as the launch read it", tryAgain}},
        {"no settings when read again", holding(forever, QString("forever")),
         changed(holding("", std::nullopt), [](auto& l) { l.text = std::nullopt; }), &east, std::nullopt,
         {"held no settings when read again", tryAgain}},
        {"a writer at work at the read again", holding(forever, QString("forever")),
         changed(holding(forever, QString("forever")), [](auto& l) { l.writers = FileWriters::some; }), &east,
         std::nullopt, {"being written by another process", tryAgain}},
        {"a writer at work at the launch's read",
         changed(holding(forever, QString("forever")), [](auto& l) { l.writers = FileWriters::some; }),
         holding(forever, QString("forever")), &east, std::nullopt, {"being written by another process"}},
        {"a settled keep period this version does not know", holding("y", QString("y2")), holding("y", QString("y2")),
         &east, std::nullopt, {"\"y2\"", "Settings →"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto settled = settledKeepPeriod(c.launch, c.again, *c.calendar);
        if (c.found) {
            ASSERT_TRUE(std::holds_alternative<KeepPeriodFound>(settled)) << std::get<KeepEveryDay>(settled).line;
            EXPECT_EQ(std::get<KeepPeriodFound>(settled), *c.found);
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<KeepEveryDay>(settled));
        expectKeepingAll(std::get<KeepEveryDay>(settled).line, c.named);
    }
}

TEST(SettledRetentionTest, OldDaysGoOnlyByAKeepPeriodTheLastLaunchFoundToo) {
    const CivilDate madeOn{2026, 2, 18};
    const KeepPeriodFound d30 = KeepPeriodFound::chosen(RetentionPolicy::d30);
    const KeepPeriodFound byDefault = KeepPeriodFound::byDefault(madeOn);
    const std::string nextLaunch = "old days are deleted by it from the next launch if it stays so";
    struct Case {
        const char* what;
        KeepPeriodFound found;
        std::optional<KeepPeriodFound> last;
        std::optional<DeleteOldDays> deletes;
        std::vector<std::string> named = {};
    };
    const std::vector<Case> cases = {
        {"a chosen keep period that held", d30, d30, DeleteOldDays{.policy = RetentionPolicy::d30, .keepBefore = {}}},
        {"the default that held, with its floor", byDefault, byDefault,
         DeleteOldDays{.policy = defaultRetention, .keepBefore = madeOn}},
        {"no earlier keep period known", d30, std::nullopt, std::nullopt,
         {"no keep period read at an earlier launch is known", "d30 (30 d)", nextLaunch}},
        {"changed by hand from keep all to 30 days", d30, KeepPeriodFound::chosen(RetentionPolicy::forever),
         std::nullopt, {"from forever (Keep all) to d30 (30 d)", nextLaunch}},
        // The default spares the days older than the settings; a stored 90 days does not.
        {"the default where 90 days were stored", byDefault, KeepPeriodFound::chosen(RetentionPolicy::d90),
         std::nullopt, {"from d90 (90 d) to none stored (the default, 90 d, for the days since 2026-02-18)"}},
        {"the default with settings made on another day", byDefault, KeepPeriodFound::byDefault({2026, 2, 17}),
         std::nullopt, {"days since 2026-02-17) to none stored", "days since 2026-02-18)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RetentionStep step = startupDeletion(c.found, c.last);
        if (c.deletes) {
            ASSERT_TRUE(std::holds_alternative<DeleteOldDays>(step)) << std::get<KeepEveryDay>(step).line;
            EXPECT_EQ(std::get<DeleteOldDays>(step), *c.deletes);
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<KeepEveryDay>(step));
        expectKeepingAll(std::get<KeepEveryDay>(step).line, c.named);
    }
}

// The start-up's deletion over real files, on a fake clock and a worker that runs when told.
class StartupRetentionTest : public testing::Test {
protected:
    StartupRetentionTest() {
        fs::create_directories(file.parent_path());
        oldDay = storeDay(200);
    }

    // Stores a day that many days before the clock's day, and returns its file.
    fs::path storeDay(int daysAgo) {
        const DayKey key = DayKey::of(addSeconds(clock.now(), -daysAgo * secondsPerDay), calendar);
        EXPECT_TRUE(days->save(DayLedger::fresh("DEVICE", key, FatigueState::zero(key))));
        return dir / "days" / DayStore::fileName(key);
    }

    // One launch's start-up deletion; `wall` dates the deletion where the worker's timers run on their own clock.
    std::unique_ptr<StartupRetention> retention(const Clock* wall = nullptr) {
        return std::make_unique<StartupRetention>(StartupRetention::Parts{
            .worker = worker,
            .days = days,
            .clock = wall ? *wall : clock,
            .calendar = calendar,
            .look = [this] { return lookAtKeepPeriod(file, FileSystem::real(), SettingsCheck{}); },
            .record = KeepPeriodRecord(dir.path()),
            .say = [this](const std::string& line) { said.push_back(line); },
            .outcome = [this](const std::string& text) { outcomes.push_back(text); }});
    }

    // Runs one launch's start-up deletion through both reads.
    void launch() {
        said.clear();
        outcomes.clear();
        auto startup = retention();
        startup->start();
        worker.runUntilIdle();
        worker.advance(2.0);
    }

    test::TempDir dir;
    FakeClock clock;
    ManualExecutor worker{clock};
    const FixedOffsetCalendar calendar{9 * 3600};
    CalibrationStore calibration{dir.path() / CalibrationStore::fileName};
    std::shared_ptr<DayStore> days = std::make_shared<DayStore>(dir / "days", calibration);
    fs::path file = dir / "config" / "OstrelPosture.ini";
    KeepPeriodRecord record{dir.path()};
    fs::path oldDay;
    std::vector<std::string> said;
    std::vector<std::string> outcomes;
};

TEST_F(StartupRetentionTest, AKeepPeriodDeletesOnlyOnceItHeldAcrossLaunches) {
    test::writeAll(file, "[General]\nostrel.retention=d90\n");
    launch();
    EXPECT_TRUE(fs::exists(oldDay));
    EXPECT_EQ(outcomes, std::vector<std::string>{"kept every day"});
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said.front().find("no keep period read at an earlier launch is known"), std::string::npos) << said.front();
    EXPECT_EQ(record.last(), KeepPeriodFound::chosen(RetentionPolicy::d90));

    // The next launch: nothing before its read again, then the deletion.
    said.clear();
    outcomes.clear();
    auto next = retention();
    next->start();
    worker.runUntilIdle();
    worker.advance(1.9);
    EXPECT_TRUE(fs::exists(oldDay)) << "nothing before the read again";
    EXPECT_TRUE(outcomes.empty());
    worker.advance(0.1);
    EXPECT_FALSE(fs::exists(oldDay));
    EXPECT_EQ(outcomes, std::vector<std::string>{"deleted 1 old day"});
    EXPECT_TRUE(said.empty());
}

// A keep period the user chose in Settings is recorded as held: the next launch that reads it deletes by it.
TEST_F(StartupRetentionTest, AKeepPeriodChosenInSettingsDeletesAtTheNextLaunch) {
    ASSERT_TRUE(record.keep(KeepPeriodFound::chosen(RetentionPolicy::forever)));
    recordChosenKeepPeriod(record, RetentionPolicy::d30, [this](const std::string& line) { said.push_back(line); });
    test::writeAll(file, "[General]\nostrel.retention=d30\n");
    launch();
    EXPECT_FALSE(fs::exists(oldDay));
    EXPECT_EQ(outcomes, std::vector<std::string>{"deleted 1 old day"});
}

// What another program does to the file between the two reads; each keeps every day at this launch, and leaves the
// record as it was.
TEST_F(StartupRetentionTest, SettingsThatChangeOrAreBeingWrittenBetweenTheReadsDeleteNothing) {
    const std::string users = "[General]\nostrel.retention=d90\n";
    ASSERT_TRUE(record.keep(KeepPeriodFound::chosen(RetentionPolicy::d90)));
    struct Case {
        const char* what;
        std::function<void()> meanwhile;  // between the reads
        std::string named;
        // What stays open for writing through the read again.
        bool holdOpen = false;
    };
    const std::vector<Case> cases = {
        {"emptied and not yet written back", [&] { test::writeAll(file, ""); }, "held no settings when read again"},
        {"replaced by name with other text", [&] {
             test::writeAll(dir / "new.ini", "[General]\nostrel.retention=d30\n");
             fs::rename(dir / "new.ini", file);
         }, "changed after the launch read it"},
        {"held open by a writer", [] {}, "being written by another process", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        said.clear();
        outcomes.clear();
        test::writeAll(file, users);
        auto startup = retention();
        startup->start();
        worker.runUntilIdle();
        c.meanwhile();
        const int writer = c.holdOpen ? ::open(file.c_str(), O_WRONLY | O_CLOEXEC) : -1;
        worker.advance(2.0);
        if (writer >= 0) ::close(writer);
        EXPECT_TRUE(fs::exists(oldDay));
        EXPECT_EQ(outcomes, std::vector<std::string>{"kept every day"});
        ASSERT_EQ(said.size(), 1u);
        EXPECT_NE(said.front().find(c.named), std::string::npos) << said.front();
        EXPECT_EQ(record.last(), KeepPeriodFound::chosen(RetentionPolicy::d90));
    }
}

// A quit, or a keep period chosen in Settings, between the reads: nothing is read again, recorded or deleted.
TEST_F(StartupRetentionTest, GivingWayRecordsAndDeletesNothing) {
    ASSERT_TRUE(record.keep(KeepPeriodFound::chosen(RetentionPolicy::forever)));
    test::writeAll(file, "[General]\nostrel.retention=d30\n");
    auto startup = retention();
    startup->start();
    worker.runUntilIdle();
    startup->giveWay();
    worker.advance(10.0);
    EXPECT_TRUE(fs::exists(oldDay));
    EXPECT_TRUE(outcomes.empty());
    EXPECT_TRUE(said.empty());
    EXPECT_EQ(record.last(), KeepPeriodFound::chosen(RetentionPolicy::forever));
    EXPECT_EQ(worker.pendingTimers(), 0u);
}

// The reads are apart on the worker's timer: a wall clock set back between them delays nothing.
TEST_F(StartupRetentionTest, AWallClockSetBackDoesNotDelayTheReadAgain) {
    ASSERT_TRUE(record.keep(KeepPeriodFound::chosen(RetentionPolicy::d90)));
    test::writeAll(file, "[General]\nostrel.retention=d90\n");
    FakeClock wall(clock.now());
    auto startup = retention(&wall);
    startup->start();
    worker.runUntilIdle();
    wall.advance(-3600);
    worker.advance(2.0);
    EXPECT_FALSE(fs::exists(oldDay));
    EXPECT_EQ(outcomes, std::vector<std::string>{"deleted 1 old day"});
}

// The default keep period deletes only the days of the settings' local date or later, and says when it kept older
// ones; a second such day makes the count plural.
TEST_F(StartupRetentionTest, TheDefaultKeepsTheDaysBeforeTheSettingsLocalDateAndSaysSo) {
    // Made at 20:00 UTC 100 days ago: already the next day here, nine hours east of UTC.
    const Instant installed = addSeconds(clock.now(), -100 * secondsPerDay - 4 * 3600);
    const CivilDate madeOn = calendar.local(installed).date;
    const fs::path dayBefore = dir / "days" / DayStore::fileName(DayKey::from(addDays(madeOn, -1)));
    const fs::path dayMade = dir / "days" / DayStore::fileName(DayKey::from(madeOn));
    for (const fs::path& day : {dayBefore, dayMade}) {
        const DayKey key = *DayStore::dayKey(day.filename().string());
        ASSERT_TRUE(days->save(DayLedger::fresh("DEVICE", key, FatigueState::zero(key))));
    }
    const fs::path recentDay = storeDay(95);
    test::writeAll(file, "[General]\nostrel.installedAt=" + installedAtText(installed).toStdString() + "\n");
    ASSERT_TRUE(record.keep(KeepPeriodFound::byDefault(madeOn)));
    launch();
    EXPECT_TRUE(fs::exists(oldDay));
    EXPECT_TRUE(fs::exists(dayBefore));
    EXPECT_FALSE(fs::exists(dayMade));
    EXPECT_FALSE(fs::exists(recentDay));
    EXPECT_EQ(outcomes, std::vector<std::string>{"deleted 2 old days"});
    ASSERT_EQ(said.size(), 1u);
    const std::string day = DayKey::from(madeOn).text();
    EXPECT_TRUE(said.front().starts_with("keeping the days before " + day + " for now — they are older than the "
                                         "settings, made " + day + ","))
        << said.front();
    EXPECT_NE(said.front().find("Settings → Privacy & Data"), std::string::npos) << said.front();
}

}  // namespace
}  // namespace ostrel
