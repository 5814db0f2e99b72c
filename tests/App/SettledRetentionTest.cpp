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
#include "Settings/WriterCopies.hpp"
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
    const Instant installed = OstrelJSON::parseDate("2025-09-01T23:30:00Z").value();
    const std::string forever = "[General]\nostrel.retention=forever\n";
    const std::string bare = "[General]\nostrel.installedAt=x\n";
    const std::string tryAgain = "deleting old days is tried again at the next launch";
    struct Case {
        const char* what;
        KeepPeriodLook launch;
        KeepPeriodLook again;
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
         KeepPeriodFound::chosen(RetentionPolicy::forever)},
        {"no keep period stored: the default, for settings made at that moment", holding(bare, std::nullopt, installed),
         holding(bare, std::nullopt, installed), KeepPeriodFound::byDefault(installed)},
        {"no keep period stored, and no moment the settings were made", holding(bare, std::nullopt),
         holding(bare, std::nullopt), std::nullopt, {settingsFile.string(), "ostrel.installedAt", "Settings →"}},
        {"where the system cannot tell of writers", holding("a", QString("d30")),
         changed(holding("a", QString("d30")), [](auto& l) { l.writers = FileWriters::unknown; }),
         KeepPeriodFound::chosen(RetentionPolicy::d30)},
        {"the keep period changed between the reads", holding("[General]\nostrel.unit=lb\n", std::nullopt, installed),
         holding(forever, QString("forever"), installed), std::nullopt, {"changed", tryAgain}},
        {"the settings made between the reads", holding(bare, std::nullopt), holding(bare, std::nullopt, installed),
         std::nullopt, {"changed", tryAgain}},
        // The program's own saves between the reads: the launch noting itself.
        {"other text with the same keep period", holding(forever, QString("forever")),
         holding(forever + "ostrel.launchedBefore=true\n", QString("forever"), installed),
         KeepPeriodFound::chosen(RetentionPolicy::forever)},
        {"no settings at the launch's read", changed(holding("", std::nullopt), [](auto& l) { l.text = std::nullopt; }),
         holding(forever, QString("forever")), std::nullopt, {"held no settings as the launch read it", tryAgain}},
        {"no settings when read again", holding(forever, QString("forever")),
         changed(holding("", std::nullopt), [](auto& l) { l.text = std::nullopt; }), std::nullopt,
         {"held no settings when read again", tryAgain}},
        {"a writer at work at the read again", holding(forever, QString("forever")),
         changed(holding(forever, QString("forever")), [](auto& l) { l.writers = FileWriters::some; }), std::nullopt,
         {"being written by another process", tryAgain}},
        {"a writer at work at the launch's read",
         changed(holding(forever, QString("forever")), [](auto& l) { l.writers = FileWriters::some; }),
         holding(forever, QString("forever")), std::nullopt, {"being written by another process"}},
        {"a settled keep period this version does not know", holding("y", QString("y2")), holding("y", QString("y2")),
         std::nullopt, {"\"y2\"", "Settings →"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto settled = settledKeepPeriod(c.launch, c.again);
        if (c.found) {
            ASSERT_TRUE(std::holds_alternative<KeepPeriodFound>(settled)) << std::get<KeepEveryDay>(settled).line;
            EXPECT_EQ(std::get<KeepPeriodFound>(settled), *c.found);
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<KeepEveryDay>(settled));
        expectKeepingAll(std::get<KeepEveryDay>(settled).line, c.named);
    }
}

// What the record holds of a keep period launches read unchanged from `since` on, the latest clock read `latest`.
KeepPeriodHeld heldSince(KeepPeriodFound found, std::optional<Instant> since, std::optional<CivilDate> floor = {},
                         bool chosen = false, std::optional<Instant> latest = {}) {
    return {.found = found, .floor = floor, .since = since, .chosenInProgram = chosen, .latestClock = latest};
}

// The record as a launch leaves it that read the clock at `at`.
KeepPeriodHeld readAt(KeepPeriodHeld held, Instant at) {
    held.latestClock = at;
    return held;
}

TEST(SettledRetentionTest, OldDaysGoOnlyByAKeepPeriodThatHeldTenMinutesAcrossLaunchesOrWasChosen) {
    // 00:30 in Tokyo on 2026-02-18 is 10:30 the day before in New York.
    const Instant madeAt = OstrelJSON::parseDate("2026-02-17T15:30:00Z").value();
    const Instant now = OstrelJSON::parseDate("2026-06-01T12:00:00Z").value();
    const FixedOffsetCalendar tokyo(9 * 3600);
    const FixedOffsetCalendar newYork(-4 * 3600);
    const CivilDate tokyoDay{2026, 2, 18};
    const CivilDate newYorkDay{2026, 2, 17};
    const KeepPeriodFound d30 = KeepPeriodFound::chosen(RetentionPolicy::d30);
    const KeepPeriodFound keepAll = KeepPeriodFound::chosen(RetentionPolicy::forever);
    const KeepPeriodFound byDefault = KeepPeriodFound::byDefault(madeAt);
    const Instant tenMinutesAgo = addSeconds(now, -keepPeriodHoldsS);
    const std::string resume = "Settings → Privacy & Data";
    struct Case {
        const char* what;
        KeepPeriodFound found;
        std::optional<KeepPeriodHeld> last;
        const Calendar* calendar;
        std::optional<DeleteOldDays> deletes;
        // What the record keeps for the next launch; nothing where it stays.
        std::optional<KeepPeriodHeld> record;
        // What the line says when every day is kept; no line where empty.
        std::vector<std::string> named = {};
        // When the settings were made, as the launch read it.
        std::optional<Instant> settingsMadeAt = {};
    };
    const auto seen = [&](const KeepPeriodHeld& held) { return readAt(held, now); };
    const Instant dayAhead = addSeconds(now, 86'400);
    const std::vector<Case> cases = {
        {"a chosen keep period read unchanged for ten minutes", d30, heldSince(d30, tenMinutesAgo), &tokyo,
         DeleteOldDays{.policy = RetentionPolicy::d30, .keepBefore = {}}, seen(heldSince(d30, tenMinutesAgo))},
        {"a second short of ten minutes", d30, heldSince(d30, addSeconds(tenMinutesAgo, 1), {}, false, now), &tokyo,
         std::nullopt, std::nullopt,
         {"the keep period 30 days has been read unchanged only since 20:50", "21:01 on (in 1 minute), if", resume}},
        {"no earlier keep period known", d30, std::nullopt, &tokyo, std::nullopt, seen(heldSince(d30, now)),
         {"no keep period read at an earlier launch is known, and this one read 30 days",
          "at a launch from 21:10 on (in 10 minutes), if it stays so", resume}},
        {"changed by hand from keep all to 30 days", d30, heldSince(keepAll, addSeconds(now, -86'400)), &tokyo,
         std::nullopt, seen(heldSince(d30, now)), {"from Keep all to 30 days", "in 10 minutes"}},
        {"chosen in the program a moment ago", d30, heldSince(d30, now, {}, true), &tokyo,
         DeleteOldDays{.policy = RetentionPolicy::d30, .keepBefore = {}}, seen(heldSince(d30, now, {}, true))},
        {"chosen in the program, then changed by hand", d30, heldSince(KeepPeriodFound::chosen(RetentionPolicy::y1), now, {}, true),
         &tokyo, std::nullopt, seen(heldSince(d30, now)), {"from 1 year to 30 days"}},
        // A wall clock set back since the record was kept: no time has passed, and nothing moves back.
        {"a launch a day behind the record", d30, heldSince(d30, addSeconds(dayAhead, -5), {}, false, dayAhead), &tokyo,
         std::nullopt, std::nullopt,
         {"only since 2026-06-02 20:59, and the system's clock is behind it, at 2026-06-01 21:00",
          "from 2026-06-02 21:10 on (in 24 hours 10 minutes)"}},
        {"a record from the future, without the latest clock", d30, heldSince(d30, addSeconds(now, 3600)), &tokyo,
         std::nullopt, readAt(heldSince(d30, addSeconds(now, 3600)), addSeconds(now, 3600)),
         {"only since 22:00", "in 1 hour 10 minutes"}},
        {"found anew a day behind the latest clock read", d30,
         heldSince(keepAll, addSeconds(now, -86'400), {}, false, dayAhead), &tokyo, std::nullopt,
         heldSince(d30, dayAhead, {}, false, dayAhead), {"from Keep all to 30 days", "in 24 hours 10 minutes"}},
        // Settings made anew after the record was kept: it counts as found now, chosen or not.
        {"a since before the settings were made", d30, heldSince(d30, addSeconds(madeAt, -3600), {}, true), &tokyo,
         std::nullopt, seen(heldSince(d30, now)), {"only since 21:00", "in 10 minutes"}, madeAt},
        {"a since after the settings were made", d30, heldSince(d30, tenMinutesAgo, {}, true), &tokyo,
         DeleteOldDays{.policy = RetentionPolicy::d30, .keepBefore = {}}, seen(heldSince(d30, tenMinutesAgo, {}, true)),
         {}, madeAt},
        {"a record of the older form", d30, heldSince(d30, std::nullopt), &tokyo, std::nullopt,
         seen(heldSince(d30, now)),
         {"the keep period 30 days is read for the first time by this version", "in 10 minutes"}},
        {"the default that held, with its floor", byDefault, heldSince(byDefault, tenMinutesAgo, tokyoDay, false, now),
         &tokyo, DeleteOldDays{.policy = defaultRetention, .keepBefore = tokyoDay}, std::nullopt},
        // The same settings read west of where they were first: their date is a day earlier, the floor is not.
        {"the default first read in Tokyo, now in New York", byDefault, heldSince(byDefault, tenMinutesAgo, tokyoDay),
         &newYork, DeleteOldDays{.policy = defaultRetention, .keepBefore = tokyoDay},
         seen(heldSince(byDefault, tenMinutesAgo, tokyoDay))},
        {"the default first read in New York, now in Tokyo: the floor rises", byDefault,
         heldSince(byDefault, tenMinutesAgo, newYorkDay), &tokyo,
         DeleteOldDays{.policy = defaultRetention, .keepBefore = tokyoDay},
         seen(heldSince(byDefault, tenMinutesAgo, tokyoDay))},
        {"the default recorded in the older form, by its date", byDefault,
         heldSince(KeepPeriodFound{.stored = std::nullopt, .settingsMadeAt = std::nullopt}, std::nullopt, tokyoDay),
         &newYork, std::nullopt, seen(heldSince(byDefault, now, tokyoDay)),
         {"none stored (the default, 90 days, for the days since 2026-02-18)"}},
        {"the default for settings made at another moment", byDefault,
         heldSince(KeepPeriodFound::byDefault(addSeconds(madeAt, -86'400)), tenMinutesAgo, CivilDate{2026, 2, 17}),
         &tokyo, std::nullopt, seen(heldSince(byDefault, now, tokyoDay)),
         {"the settings now say they were made at 2026-02-17T15:30:00Z, not at 2026-02-16T15:30:00Z as last read"}},
        // The default spares the days older than the settings; a stored 90 days does not.
        {"the default where 90 days were stored", byDefault,
         heldSince(KeepPeriodFound::chosen(RetentionPolicy::d90), tenMinutesAgo), &tokyo, std::nullopt,
         seen(heldSince(byDefault, now, tokyoDay)),
         {"from 90 days to none stored (the default, 90 days, for the days since 2026-02-18)"}},
        {"keep all read for the first time", keepAll, std::nullopt, &tokyo, std::nullopt, seen(heldSince(keepAll, now)),
         {"keeping all days — no keep period read at an earlier launch is known, and this one read Keep all; Keep "
          "all deletes no day"}},
        {"keep all again, a moment later", keepAll, heldSince(keepAll, addSeconds(now, -5)), &tokyo, std::nullopt,
         seen(heldSince(keepAll, addSeconds(now, -5)))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const StartupDecision decision = startupDeletion(c.found, c.settingsMadeAt, c.last, now, *c.calendar);
        EXPECT_EQ(decision.record, c.record);
        if (c.deletes) {
            ASSERT_TRUE(std::holds_alternative<DeleteOldDays>(decision.step)) << std::get<KeepEveryDay>(decision.step).line;
            EXPECT_EQ(std::get<DeleteOldDays>(decision.step), *c.deletes);
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<KeepEveryDay>(decision.step));
        const KeepEveryDay& keep = std::get<KeepEveryDay>(decision.step);
        EXPECT_EQ(keep.line.empty(), c.named.empty()) << keep.line;
        EXPECT_EQ(keep.line.find('\n'), std::string::npos) << keep.line;
        for (const std::string& name : c.named)
            EXPECT_NE(keep.line.find(name), std::string::npos) << name << "\n" << keep.line;
        // A wait names the deletion it holds back; Keep all holds back none.
        const RetentionPolicy policy = c.found.stored.value_or(defaultRetention);
        if (policy == RetentionPolicy::forever) {
            EXPECT_EQ(keep.waitsFor, std::nullopt);
        } else {
            ASSERT_TRUE(keep.waitsFor);
            EXPECT_EQ(keep.waitsFor->policy, policy);
        }
    }
}

// Launches one after another, each keeping the record the one before left, on clocks set back and put right: the ten
// minutes count from the latest clock any launch read, never from a clock behind it.
TEST(SettledRetentionTest, TimeHeldIsCountedOnlyForward) {
    const Instant now = OstrelJSON::parseDate("2026-06-01T12:00:00Z").value();
    const FixedOffsetCalendar tokyo(9 * 3600);
    const KeepPeriodFound d30 = KeepPeriodFound::chosen(RetentionPolicy::d30);
    const KeepPeriodFound y1 = KeepPeriodFound::chosen(RetentionPolicy::y1);
    // "Keep all", settled long ago, last read five seconds before the first launch below.
    const KeepPeriodHeld settled =
        heldSince(KeepPeriodFound::chosen(RetentionPolicy::forever), addSeconds(now, -30 * 86'400.0), {}, false,
                  addSeconds(now, -5));
    const double dayBehind = -86'400;
    struct Launch {
        // Seconds from `now` the launch's clock reads.
        double atS;
        KeepPeriodFound found;
        bool deletes;
    };
    struct Case {
        const char* what;
        std::vector<Launch> launches;
    };
    const std::vector<Case> cases = {
        {"a launch a day behind after the first read",
         {{0, d30, false}, {dayBehind, d30, false}, {3, d30, false}, {599, d30, false}, {600, d30, true}}},
        {"the first read a day behind: it holds from the latest clock read",
         {{dayBehind, d30, false}, {3, d30, false}, {594, d30, false}, {595, d30, true}}},
        {"the latest clock kept across a launch behind, and changed by hand behind it",
         {{0, d30, false}, {dayBehind, d30, false}, {dayBehind + 10, y1, false}, {599, y1, false}, {600, y1, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<KeepPeriodHeld> last = settled;
        for (const Launch& launch : c.launches) {
            SCOPED_TRACE(launch.atS);
            const StartupDecision decision =
                startupDeletion(launch.found, std::nullopt, last, addSeconds(now, launch.atS), tokyo);
            EXPECT_EQ(std::holds_alternative<DeleteOldDays>(decision.step), launch.deletes);
            if (decision.record) last = decision.record;
        }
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
            .look = [this] { return lookAtKeepPeriod(file, FileSystem::real(), SettingsCheck{}, copies); },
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
    WriterCopies copies{dir.path()};
    fs::path oldDay;
    std::vector<std::string> said;
    std::vector<std::string> outcomes;
};

TEST_F(StartupRetentionTest, AKeepPeriodDeletesOnlyOnceLaunchesReadItUnchangedForTenMinutes) {
    test::writeAll(file, "[General]\nostrel.retention=d90\n");
    const Instant firstRead = addSeconds(clock.now(), 2.0);
    launch();
    EXPECT_TRUE(fs::exists(oldDay));
    EXPECT_EQ(outcomes, std::vector<std::string>{"kept every day"});
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said.front().find("no keep period read at an earlier launch is known"), std::string::npos) << said.front();
    EXPECT_EQ(record.last(), readAt(heldSince(KeepPeriodFound::chosen(RetentionPolicy::d90), firstRead), firstRead));

    // Launches back to back count for nothing: only the time since the first read does.
    for (int again = 0; again < 3; ++again) launch();
    EXPECT_TRUE(fs::exists(oldDay));
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said.front().find("has been read unchanged only since"), std::string::npos) << said.front();

    // Ten minutes after the first read: nothing before this launch's read again, then the deletion.
    clock.set(addSeconds(firstRead, keepPeriodHoldsS - 2.0));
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

// A keep period not yet held long enough keeps every day, and says so only where a stored day is one it would delete:
// a first launch with nothing old to keep says nothing.
TEST_F(StartupRetentionTest, TheWaitIsSaidOnlyWhereAStoredDayWouldGo) {
    const std::string d30 = "[General]\nostrel.retention=d30\n";
    const std::string byDefault =
        "[General]\nostrel.installedAt=" +
        installedAtText(addSeconds(clock.now(), -100 * secondsPerDay)).toStdString() + "\n";
    struct Case {
        const char* what;
        std::string settings;
        std::vector<int> daysAgo;
        bool said;
    };
    const std::vector<Case> cases = {
        {"no day stored", d30, {}, false},
        {"a day within the keep period", d30, {10}, false},
        {"a day past the default but older than the settings", byDefault, {200}, false},
        {"a day the keep period would delete", d30, {10, 40}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir / "days");
        fs::remove(record.file());
        test::writeAll(file, c.settings);
        std::vector<fs::path> stored;
        for (int daysAgo : c.daysAgo) stored.push_back(storeDay(daysAgo));
        launch();
        for (const fs::path& day : stored) EXPECT_TRUE(fs::exists(day)) << day;
        EXPECT_EQ(outcomes, std::vector<std::string>{"kept every day"});
        ASSERT_EQ(said.size(), c.said ? 1u : 0u);
        if (c.said) expectKeepingAll(said.front(), {"no keep period read at an earlier launch is known"});
    }
}

// A copy kept for a writer that holds what the save had not read keeps every day, whatever keep period held; a keep
// period chosen in Settings since lets the next launch delete by it at once.
TEST_F(StartupRetentionTest, ACopyHoldingAWritersTextKeepsEveryDayUntilAKeepPeriodIsChosen) {
    test::writeAll(file, "[General]\nostrel.retention=d30\n");
    ASSERT_TRUE(record.keep(heldSince(KeepPeriodFound::chosen(RetentionPolicy::d30), addSeconds(clock.now(), -86'400))));
    const fs::path kept = dir / "config" / "OstrelPosture.ini.kept";
    const std::string read = "[General]\nostrel.retention=d30\n";
    test::writeAll(kept, read + "ostrel.retention=forever\n");
    ASSERT_TRUE(copies.remember(WriterCopy::of(kept, file, FileSystem::real().identify(kept).value(), read)));
    launch();
    EXPECT_TRUE(fs::exists(oldDay));
    EXPECT_EQ(outcomes, std::vector<std::string>{"kept every day"});
    ASSERT_EQ(said.size(), 1u);
    expectKeepingAll(said.front(), {kept.string(), "look at it, then remove it or choose a keep period in Settings →"});

    said.clear();
    recordChosenKeepPeriod(record, copies, RetentionPolicy::d30, clock.now(),
                           [this](const std::string& line) { said.push_back(line); });
    EXPECT_TRUE(said.empty());
    launch();
    EXPECT_FALSE(fs::exists(oldDay));
    EXPECT_EQ(outcomes, std::vector<std::string>{"deleted 1 old day"});
}

// A keep period chosen in Settings on a clock behind the latest one a launch read keeps that clock, and holds from it;
// a choice needs no time held, so the next launch deletes by it at once all the same.
TEST_F(StartupRetentionTest, AChoiceOnAClockSetBackKeepsTheLatestClockRead) {
    const Instant ahead = addSeconds(clock.now(), 86'400);
    ASSERT_TRUE(record.keep(
        heldSince(KeepPeriodFound::chosen(RetentionPolicy::d90), addSeconds(ahead, -60), {}, false, ahead)));
    recordChosenKeepPeriod(record, copies, RetentionPolicy::d30, clock.now(),
                           [this](const std::string& line) { said.push_back(line); });
    EXPECT_TRUE(said.empty());
    EXPECT_EQ(record.last(), heldSince(KeepPeriodFound::chosen(RetentionPolicy::d30), ahead, {}, true, ahead));
    test::writeAll(file, "[General]\nostrel.retention=d30\n");
    launch();
    EXPECT_FALSE(fs::exists(oldDay));
    EXPECT_EQ(outcomes, std::vector<std::string>{"deleted 1 old day"});
}

// What another program does to the file between the two reads; each keeps every day at this launch, and leaves the
// record as it was.
TEST_F(StartupRetentionTest, SettingsThatChangeOrAreBeingWrittenBetweenTheReadsDeleteNothing) {
    const std::string users = "[General]\nostrel.retention=d90\n";
    const KeepPeriodHeld held = heldSince(KeepPeriodFound::chosen(RetentionPolicy::d90), addSeconds(clock.now(), -86'400));
    ASSERT_TRUE(record.keep(held));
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
        EXPECT_EQ(record.last(), held);
    }
}

// A quit, or a keep period chosen in Settings, between the reads: nothing is read again, recorded or deleted.
TEST_F(StartupRetentionTest, GivingWayRecordsAndDeletesNothing) {
    const KeepPeriodHeld held = heldSince(KeepPeriodFound::chosen(RetentionPolicy::forever), clock.now());
    ASSERT_TRUE(record.keep(held));
    test::writeAll(file, "[General]\nostrel.retention=d30\n");
    auto startup = retention();
    startup->start();
    worker.runUntilIdle();
    startup->giveWay();
    worker.advance(10.0);
    EXPECT_TRUE(fs::exists(oldDay));
    EXPECT_TRUE(outcomes.empty());
    EXPECT_TRUE(said.empty());
    EXPECT_EQ(record.last(), held);
    EXPECT_EQ(worker.pendingTimers(), 0u);
}

// The reads are apart on the worker's timer: a wall clock set back between them delays nothing.
TEST_F(StartupRetentionTest, AWallClockSetBackDoesNotDelayTheReadAgain) {
    // Held for two hours on the wall clock, one of them taken back below.
    ASSERT_TRUE(record.keep(heldSince(KeepPeriodFound::chosen(RetentionPolicy::d90), addSeconds(clock.now(), -7200))));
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
    ASSERT_TRUE(record.keep(heldSince(KeepPeriodFound::byDefault(installed), addSeconds(clock.now(), -keepPeriodHoldsS), madeOn)));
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
