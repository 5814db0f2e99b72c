// The start-up's deletion of old days on settled settings: the decision on two reads, and the reads over time.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "App/LaunchTracking.hpp"
#include "App/SettledRetention.hpp"
#include "App/StartupRetention.hpp"
#include "Foundation/Calendar.hpp"
#include "Foundation/Clock.hpp"
#include "Foundation/Executor.hpp"
#include "Store/CalibrationStore.hpp"
#include "Store/DayStore.hpp"
#include "TempDir.hpp"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

const fs::path settingsFile = "/home/someone/.config/OstrelPosture/OstrelPosture.ini";

// A read that holds settings: `stored` is the keep period's value, if any.
KeepPeriodLook holding(Instant at, const std::string& text, std::optional<QVariant> stored,
                       std::optional<Instant> installedAt = std::nullopt) {
    return {.at = at,
            .identity = FileIdentity{.device = 1, .inode = 7, .sizeBytes = 40, .modifiedNs = 5, .changedNs = 5},
            .writers = FileWriters::none,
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

TEST(SettledRetentionTest, OldDaysGoOnlyOnTwoReadsThatAgreeTwoSecondsApart) {
    const FakeClock clock;
    const Instant t0 = clock.now();
    const Instant t2 = addSeconds(t0, 2.0);
    const Instant installed = addSeconds(t0, -100 * 86'400.0);
    const std::string forever = "[General]\nostrel.retention=forever\n";
    const std::string bare = "[General]\nostrel.installedAt=x\n";
    const std::string tryAgain = "deleting old days is tried again at the next launch";
    struct Case {
        const char* what;
        KeepPeriodLook launch;
        KeepPeriodLook again;
        std::optional<DeleteOldDays> deletes;
        // What the line says, when every day is kept.
        std::vector<std::string> named = {};
    };
    auto changed = [](KeepPeriodLook look, auto change) {
        change(look);
        return look;
    };
    const std::vector<Case> cases = {
        {"the same chosen keep period", holding(t0, forever, QString("forever")),
         holding(t2, forever, QString("forever")), DeleteOldDays{.policy = RetentionPolicy::forever, .notBefore = std::nullopt}},
        {"the same 30 days", holding(t0, "a", QString("d30")), holding(t2, "a", QString("d30")),
         DeleteOldDays{.policy = RetentionPolicy::d30, .notBefore = std::nullopt}},
        {"no keep period stored: the default, from the settings' making", holding(t0, bare, std::nullopt, installed),
         holding(t2, bare, std::nullopt, installed),
         DeleteOldDays{.policy = defaultRetention, .notBefore = installed}},
        {"no keep period stored, and no moment the settings were made", holding(t0, bare, std::nullopt),
         holding(t2, bare, std::nullopt), std::nullopt, {settingsFile.string(), "ostrel.installedAt", "Settings →"}},
        {"where the system cannot tell of writers", holding(t0, "a", QString("d30")),
         changed(holding(t2, "a", QString("d30")), [](auto& l) { l.writers = FileWriters::unknown; }),
         DeleteOldDays{.policy = RetentionPolicy::d30, .notBefore = std::nullopt}},
        {"read again too soon", holding(t0, "a", QString("d30")), holding(addSeconds(t0, 1.9), "a", QString("d30")),
         std::nullopt, {"too soon", tryAgain}},
        // A rewrite through one descriptor keeps the file's identity; a rewrite by name or a save gives a new one.
        {"the text changed in the same file", holding(t0, "[General]\nostrel.unit=lb\n", std::nullopt, installed),
         holding(t2, forever, QString("forever"), installed), std::nullopt, {"changed", tryAgain}},
        {"the same text in another file", holding(t0, forever, QString("forever")),
         changed(holding(t2, forever, QString("forever")), [](auto& l) { l.identity->inode = 8; }), std::nullopt,
         {"changed", tryAgain}},
        {"no settings at the launch's read",
         changed(holding(t0, "", std::nullopt), [](auto& l) { l.text = std::nullopt; }),
         holding(t2, forever, QString("forever")), std::nullopt, {"held no settings as the launch read it", tryAgain}},
        {"no settings when read again", holding(t0, forever, QString("forever")),
         changed(holding(t2, "", std::nullopt), [](auto& l) { l.text = std::nullopt; }), std::nullopt,
         {"held no settings when read again", tryAgain}},
        {"a writer at work at the read again", holding(t0, forever, QString("forever")),
         changed(holding(t2, forever, QString("forever")), [](auto& l) { l.writers = FileWriters::some; }),
         std::nullopt, {"being written by another process", tryAgain}},
        {"a writer at work at the launch's read", changed(holding(t0, forever, QString("forever")),
                                                          [](auto& l) { l.writers = FileWriters::some; }),
         holding(t2, forever, QString("forever")), std::nullopt, {"being written by another process"}},
        {"a settled keep period this version does not know", holding(t0, "y", QString("y2")),
         holding(t2, "y", QString("y2")), std::nullopt, {"\"y2\"", "Settings →"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RetentionStep step = settledRetention(c.launch, c.again);
        if (c.deletes) {
            ASSERT_TRUE(std::holds_alternative<DeleteOldDays>(step)) << std::get<KeepEveryDay>(step).line;
            EXPECT_EQ(std::get<DeleteOldDays>(step), *c.deletes);
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<KeepEveryDay>(step));
        const std::string& line = std::get<KeepEveryDay>(step).line;
        EXPECT_TRUE(line.starts_with("keeping all days for now — ")) << line;
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
        for (const std::string& name : c.named) EXPECT_NE(line.find(name), std::string::npos) << name << "\n" << line;
    }
}

// The start-up's deletion over real files, on a fake clock and a worker that runs when told.
class StartupRetentionTest : public testing::Test {
protected:
    StartupRetentionTest() {
        fs::create_directories(file.parent_path());
        const DayKey key = DayKey::of(addSeconds(clock.now(), -200 * 86'400.0), SystemCalendar::shared());
        EXPECT_TRUE(days->save(DayLedger::fresh("DEVICE", key, FatigueState::zero(key))));
        oldDay = dir / "days" / DayStore::fileName(key);
    }

    StartupRetention retention(std::chrono::milliseconds settle = settleAfterLaunch) {
        return StartupRetention(
            {.worker = worker,
             .days = days,
             .clock = clock,
             .look = [this](Instant at) { return lookAtKeepPeriod(file, FileSystem::real(), SettingsCheck{}, at); },
             .say = [this](const std::string& line) { said.push_back(line); },
             .outcome = [this](const std::string& text) { outcomes.push_back(text); }},
            settle);
    }

    test::TempDir dir;
    FakeClock clock;
    ManualExecutor worker{clock};
    CalibrationStore calibration{dir.path() / CalibrationStore::fileName};
    std::shared_ptr<DayStore> days = std::make_shared<DayStore>(dir / "days", calibration);
    fs::path file = dir / "config" / "OstrelPosture.ini";
    fs::path oldDay;
    std::vector<std::string> said;
    std::vector<std::string> outcomes;
};

TEST_F(StartupRetentionTest, DeletesOnlyOnceTheSameSettingsAreReadAgainAfterTheSettleTime) {
    test::writeAll(file, "[General]\nostrel.retention=d90\n");
    StartupRetention startup = retention();
    startup.start();
    worker.runUntilIdle();
    worker.advance(1.9);
    EXPECT_TRUE(fs::exists(oldDay)) << "nothing before the read again";
    EXPECT_TRUE(outcomes.empty());
    worker.advance(0.1);
    EXPECT_FALSE(fs::exists(oldDay));
    EXPECT_EQ(outcomes, std::vector<std::string>{"deleted 1 old days"});
    EXPECT_TRUE(said.empty());
}

// What another program does to the file between the two reads; each keeps every day at this launch.
TEST_F(StartupRetentionTest, SettingsThatChangeOrAreBeingWrittenBetweenTheReadsDeleteNothing) {
    const std::string users = "[General]\nostrel.retention=d90\n";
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
        StartupRetention startup = retention();
        startup.start();
        worker.runUntilIdle();
        c.meanwhile();
        const int writer = c.holdOpen ? ::open(file.c_str(), O_WRONLY | O_CLOEXEC) : -1;
        worker.advance(2.0);
        if (writer >= 0) ::close(writer);
        EXPECT_TRUE(fs::exists(oldDay));
        EXPECT_EQ(outcomes, std::vector<std::string>{"kept every day"});
        ASSERT_EQ(said.size(), 1u);
        EXPECT_NE(said.front().find(c.named), std::string::npos) << said.front();
    }
}

TEST_F(StartupRetentionTest, AQuitAbandonsTheWaitAndDeletesNothing) {
    test::writeAll(file, "[General]\nostrel.retention=d30\n");
    StartupRetention startup = retention();
    startup.start();
    worker.runUntilIdle();
    startup.abandon();
    worker.advance(10.0);
    EXPECT_TRUE(fs::exists(oldDay));
    EXPECT_TRUE(outcomes.empty());
    EXPECT_EQ(worker.pendingTimers(), 0u);
}

// The default keep period deletes only the days recorded since the settings were made, and says when it kept older
// ones.
TEST_F(StartupRetentionTest, TheDefaultKeepsTheDaysOlderThanTheSettingsAndSaysSo) {
    const DayKey recent = DayKey::of(addSeconds(clock.now(), -95 * 86'400.0), SystemCalendar::shared());
    ASSERT_TRUE(days->save(DayLedger::fresh("DEVICE", recent, FatigueState::zero(recent))));
    const fs::path recentDay = dir / "days" / DayStore::fileName(recent);
    const Instant installed = addSeconds(clock.now(), -100 * 86'400.0);
    test::writeAll(file, "[General]\nostrel.installedAt=" + installedAtText(installed).toStdString() + "\n");
    StartupRetention startup = retention();
    startup.start();
    worker.runUntilIdle();
    worker.advance(2.0);
    EXPECT_TRUE(fs::exists(oldDay));
    EXPECT_FALSE(fs::exists(recentDay));
    EXPECT_EQ(outcomes, std::vector<std::string>{"deleted 1 old days"});
    ASSERT_EQ(said.size(), 1u);
    const std::string line = said.front();
    EXPECT_TRUE(line.starts_with("keeping the days before " + installedAtText(installed).left(10).toStdString() +
                                 " for now — they are older than the settings"))
        << line;
    EXPECT_NE(line.find("Settings → Privacy & Data"), std::string::npos) << line;
}

}  // namespace
}  // namespace ostrel
