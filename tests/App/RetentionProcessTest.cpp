// The launched program deletes old days only by a keep period that held across launches, on settled settings, and by
// the default keep period only the days of the settings' local date or later; in zones east and west of UTC.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QProcess>
#include <QTimeZone>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "App/LaunchTracking.hpp"
#include "AppProcess.hpp"
#include "FileOpened.hpp"
#include "Foundation/Files.hpp"
#include "Settings/WriterCopies.hpp"
#include "RetentionOutcome.hpp"
#include "Store/CalibrationStore.hpp"
#include "Store/DayStore.hpp"
#include "TempDir.hpp"
#include "TextLines.hpp"
#include "WaitUntil.hpp"

namespace ostrel::test {
namespace {

namespace fs = std::filesystem;

// A zone east or west of UTC: its name where the system has the zone database, else a fixed offset of the same
// side in POSIX form (which every C library reads).
struct UserZone {
    const char* name;
    const char* posix;
    int posixOffsetS;

    QTimeZone timeZone() const {
        const QTimeZone named(name);
        return fs::exists(fs::path("/usr/share/zoneinfo") / name) && named.isValid() ? named : QTimeZone(posixOffsetS);
    }
    QString tz() const { return fs::exists(fs::path("/usr/share/zoneinfo") / name) ? name : posix; }
};
const UserZone tokyo{"Asia/Tokyo", "<+09>-9", 9 * 3600};
const UserZone newYork{"America/New_York", "<-05>5", -5 * 3600};

// A home for the launches: the settings file holding `settings`, and the day files planted in it.
struct PlantedHome {
    // A fresh home, as a new user's first launch finds it: no settings file, no day.
    PlantedHome() = default;
    explicit PlantedHome(const std::string& settings) {
        fs::create_directories(file.parent_path());
        writeAll(file, settings);
    }
    // Plants the day's file, as an earlier run would have left it; returns it.
    fs::path plant(const DayKey& key) const {
        CalibrationStore calibration(support / CalibrationStore::fileName);
        DayStore store(support / "days", calibration);
        EXPECT_TRUE(store.save(DayLedger::fresh("SEEDED-DEVICE", key, FatigueState::zero(key))));
        return support / "days" / DayStore::fileName(key);
    }
    TempDir dir;
    fs::path file = dir / "config" / "OstrelPosture" / "OstrelPosture.ini";
    fs::path support = dir / "data" / "OstrelPosture";
};

// The local date `daysAgo` days before today in `zone`, as a day file names it.
QDate localDateBefore(const UserZone& zone, int daysAgo) {
    return QDateTime::currentDateTimeUtc().toTimeZone(zone.timeZone()).date().addDays(-daysAgo);
}

DayKey keyOf(QDate date) {
    return DayKey{date.year(), date.month(), date.day()};
}

// Settings made at `time` on `date` in `zone`, with no keep period, and the onboarding done.
std::string settingsMadeAt(const UserZone& zone, QDate date, QTime time) {
    const QDateTime made(date, time, zone.timeZone());
    return "[General]\nostrel.onboardingCompleted=true\nostrel.launchedBefore=true\nostrel.installedAt=" +
           installedAtText(instantFromUnixSeconds(static_cast<double>(made.toSecsSinceEpoch()))).toStdString() + "\n";
}

// Runs the program in `home` and `zone`, its wall clock `laterS` seconds on (as a test copy), until it has said what
// came of its deletion of old days, then ends it on SIGTERM; returns what it said. `started` runs once the program is
// started, before the wait.
std::string launchUntilRetention(const PlantedHome& home, const UserZone& zone,
                                 const std::function<void()>& started = [] {}, int laterS = 0) {
    AppProcess app(home.dir.path());
    app.env.insert("TZ", zone.tz());
    launchLater(app, laterS);
    watchRetention(app);
    app.start();
    started();
    const bool outcome = waitForRetention(app);
    app.process.terminate();
    EXPECT_TRUE(app.process.waitForFinished(10000));
    EXPECT_TRUE(outcome) << app.standardError();
    return app.standardError();
}

const std::string keepingAll = "OSTREL: keeping all days for now — ";

// Another program writes the settings file, which keeps every day, as the program starts, after a launch that read
// the whole file: by name (truncated and closed, then written whole a second later), in two writes 1.5 s apart through
// one descriptor it holds open, or by name in two goes 5 s apart (the first lines and a close, then the rest). The
// launch may take the first lines for settled settings without a keep period, made long before the day 200 days old;
// that default was not what the last launch found, so the day stays, at that launch and, once a writer by name has
// made the file whole again, at the next.
TEST(RetentionProcessTest, SettingsAnotherProgramWritesAsTheProgramStartsDeleteNoDay) {
    const std::string head = "[General]\nostrel.mcpEnabled=true\nostrel.onboardingCompleted=true\nostrel.installedAt=" +
                             installedAtText(addSeconds(instantFromUnixSeconds(static_cast<double>(
                                                            QDateTime::currentSecsSinceEpoch())),
                                                        -300 * 86'400.0))
                                 .toStdString() +
                             "\n";
    const std::string rest = "ostrel.retention=forever\nostrel.unit=lb\n";
    struct Case {
        const char* what;
        // Run by sh with the file as $0, the head as $1 and the rest as $2: says "begun" once the file is as the
        // program should find it, goes on once told to on its standard input (the program has opened the file), and
        // says "written" when the file is whole again.
        const char* writer;
        const UserZone& zone;
        // Writes by name, so what it writes after the launch's save lands in the file the save left.
        bool byName;
    };
    const std::vector<Case> cases = {
        {"rewritten by name",
         R"(: > "$0" && echo begun && read go && sleep 1 && printf '%s%s' "$1" "$2" > "$0" && echo written)", tokyo, true},
        {"written in two parts",
         R"(exec 3>"$0" && printf '%s' "$1" >&3 && echo begun && read go && sleep 1.5 && printf '%s' "$2" >&3 &&
            exec 3>&- && echo written)",
         newYork, false},
        {"written by name in two goes",
         R"(printf '%s' "$1" > "$0" && echo begun && read go && sleep 5 && printf '%s' "$2" >> "$0" && echo written)",
         tokyo, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PlantedHome home(head + rest);
        const fs::path oldDay = home.plant(keyOf(localDateBefore(c.zone, 200)));
        launchUntilRetention(home, c.zone);
        ASSERT_TRUE(fs::exists(oldDay));

        QProcess writer;
        writer.start("/bin/sh", {"-c", c.writer, QString::fromStdString(home.file.string()),
                                 QString::fromStdString(head), QString::fromStdString(rest)});
        ASSERT_TRUE(waitUntil([&] { return writer.canReadLine(); }, 30000));
        ASSERT_EQ(writer.readLine().toStdString(), "begun\n");
        FileOpened opened(home.file);
        ASSERT_TRUE(opened.watching);
        const std::string said = launchUntilRetention(home, c.zone, [&] {
            // The writer's pause begins at the program's first read, however slowly it starts.
            ASSERT_TRUE(waitUntil([&] { return opened.opened(); }, 60000));
            writer.write("go\n");
        });
        EXPECT_TRUE(fs::exists(oldDay)) << said;
        ASSERT_TRUE(waitUntil([&] { return writer.state() == QProcess::NotRunning; }, 30000));
        EXPECT_EQ(writer.readAllStandardOutput().toStdString(), "written\n");

        if (!c.byName) continue;
        const std::string after = launchUntilRetention(home, c.zone);
        EXPECT_TRUE(fs::exists(oldDay)) << after;
        EXPECT_NE(readAll(home.file).find(rest), std::string::npos) << readAll(home.file);
    }
}

// A keep period changed by hand from keep all to 30 days: launches keep every day, saying what changed and from when
// it acts, until one ten minutes after the first that read it deletes by it. Keep all itself deletes nothing, and says
// so once.
TEST(RetentionProcessTest, AKeepPeriodChangedByHandDeletesOnlyOnceItHeldTenMinutes) {
    const UserZone& zone = newYork;
    const PlantedHome home("[General]\nostrel.onboardingCompleted=true\nostrel.retention=forever\n");
    const fs::path oldDay = home.plant(keyOf(localDateBefore(zone, 200)));
    std::string said = launchUntilRetention(home, zone);
    EXPECT_EQ(countLines(said, "OSTREL: keeping all days — no keep period read at an earlier launch is known, and "
                               "this one read Keep all; Keep all deletes no day"),
              1)
        << said;
    said = launchUntilRetention(home, zone);
    EXPECT_EQ(said.find("OSTREL: keeping"), std::string::npos) << said;

    std::string text = readAll(home.file);
    const std::string forever = "ostrel.retention=forever\n";
    ASSERT_NE(text.find(forever), std::string::npos) << text;
    writeAll(home.file, text.replace(text.find(forever), forever.size(), "ostrel.retention=d30\n"));
    const std::string changed = keepingAll + "the keep period changed since it was last read or chosen, from Keep all "
                                             "to 30 days; old days are deleted by it at a launch from ";
    said = launchUntilRetention(home, zone);
    EXPECT_TRUE(fs::exists(oldDay)) << said;
    EXPECT_EQ(countLinesStartingWith(said, changed), 1) << said;
    EXPECT_NE(said.find(" on (in 10 minutes), if it stays so, or at once when a keep period is chosen in Settings → "
                        "Privacy & Data → \"Keep my data for\""),
              std::string::npos)
        << said;

    said = launchUntilRetention(home, zone, [] {}, 60);
    EXPECT_TRUE(fs::exists(oldDay)) << said;
    EXPECT_EQ(countLinesStartingWith(said, keepingAll + "the keep period 30 days has been read unchanged only since "), 1) << said;

    said = launchUntilRetention(home, zone, [] {}, tenMinutesOnS);
    EXPECT_FALSE(fs::exists(oldDay)) << said;
    EXPECT_EQ(said.find(keepingAll), std::string::npos) << said;
}

// "Keep all", settled, changed by hand to 30 days: launches now, with the system's clock a day behind, and seconds
// later on the right clock keep the 35-day-old day, whichever of them first read the change; the time held counts from
// the latest clock a launch read. A launch ten minutes on deletes it.
TEST(RetentionProcessTest, AClockSetBackNeverShortensTheTenMinutes) {
    const UserZone& zone = tokyo;
    const int dayBehind = -86'400;
    struct Case {
        const char* what;
        // Seconds each launch's clock is moved on from the system's.
        std::vector<int> keptAt;
    };
    const std::vector<Case> cases = {
        {"first read on the right clock", {0, dayBehind, 0}},
        {"first read a day behind", {dayBehind, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Settings made long ago, so every clock here is after they were.
        const PlantedHome home(settingsMadeAt(zone, localDateBefore(zone, 300), QTime(12, 0)) +
                               "ostrel.retention=forever\n");
        const fs::path oldDay = home.plant(keyOf(localDateBefore(zone, 35)));
        launchUntilRetention(home, zone);
        std::string text = readAll(home.file);
        const std::string forever = "ostrel.retention=forever\n";
        ASSERT_NE(text.find(forever), std::string::npos) << text;
        writeAll(home.file, text.replace(text.find(forever), forever.size(), "ostrel.retention=d30\n"));
        for (const int shiftS : c.keptAt) {
            SCOPED_TRACE(shiftS);
            const std::string said = launchUntilRetention(home, zone, [] {}, shiftS);
            EXPECT_TRUE(fs::exists(oldDay)) << said;
            EXPECT_EQ(countLinesStartingWith(said, keepingAll), 1) << said;
        }
        const std::string said = launchUntilRetention(home, zone, [] {}, tenMinutesOnS);
        EXPECT_FALSE(fs::exists(oldDay)) << said;
    }
}

// A new user's first launch: no day is stored, so nothing waits to be deleted and no line says why every day is kept.
TEST(RetentionProcessTest, AFirstLaunchWithNoDayToDeleteSaysNoRetentionLine) {
    const PlantedHome home;
    const std::string said = launchUntilRetention(home, tokyo);
    EXPECT_NE(said.find(std::string(retentionOutcome) + "kept every day\n"), std::string::npos) << said;
    EXPECT_EQ(said.find("OSTREL: keeping"), std::string::npos) << said;
}

// Another program writes the settings by name in two goes, the first without a keep period, and the program is
// launched twice before the second: neither launch, however many, deletes by the default the first half seemed to
// hold, and once "Keep all" has landed, a launch ten minutes on keeps the day too.
TEST(RetentionProcessTest, LaunchesBackToBackInsideAWritersGapDeleteNoDay) {
    const UserZone& zone = tokyo;
    const std::string head = settingsMadeAt(zone, localDateBefore(zone, 300), QTime(12, 0));
    const PlantedHome home(head);
    const fs::path oldDay = home.plant(keyOf(localDateBefore(zone, 200)));
    for (int launch = 1; launch <= 2; ++launch) {
        const std::string said = launchUntilRetention(home, zone);
        EXPECT_TRUE(fs::exists(oldDay)) << said;
        EXPECT_EQ(countLinesStartingWith(said, keepingAll), 1) << said;
    }
    // The rest, appended by name, as the writer's second go.
    writeAll(home.file, readAll(home.file) + "ostrel.retention=forever\n");
    const std::string said = launchUntilRetention(home, zone, [] {}, tenMinutesOnS);
    EXPECT_TRUE(fs::exists(oldDay)) << said;
    EXPECT_EQ(countLinesStartingWith(said, "OSTREL: keeping all days — the keep period changed since it was last read or chosen, "
                               "from none stored"),
              1)
        << said;
}

// The settings keep 30 days; a save kept the file another process held open for writing as a copy (a second name of
// it) and replaced the settings file; the writer then wrote "Keep all" into the copy. Whatever the settings file
// stores, no day is deleted, at a launch ten minutes on too, and one line names the copy and what to do.
TEST(RetentionProcessTest, ACopyKeptForAWriterThatWroteIntoItKeepsEveryDay) {
    const UserZone& zone = newYork;
    const std::string settings = "[General]\nostrel.onboardingCompleted=true\nostrel.retention=d30\n";
    const PlantedHome home(settings);
    const fs::path oldDay = home.plant(keyOf(localDateBefore(zone, 35)));
    launchUntilRetention(home, zone);
    ASSERT_TRUE(fs::exists(oldDay));

    // As the save does it: the held file gets a second name and is remembered, the settings file is replaced.
    const std::string read = readAll(home.file);
    const fs::path kept = home.file.string() + ".kept";
    fs::create_hard_link(home.file, kept);
    ASSERT_TRUE(WriterCopies(home.support).remember(WriterCopy::of(kept, home.file, FileSystem::real().identify(kept).value(), read)));
    writeAll(home.dir / "replacement", read);
    fs::rename(home.dir / "replacement", home.file);
    writeAll(kept, read + "ostrel.retention=forever\n");

    const std::string said = launchUntilRetention(home, zone, [] {}, tenMinutesOnS);
    EXPECT_TRUE(fs::exists(oldDay)) << said;
    EXPECT_EQ(countLines(said, keepingAll + "the copy " + kept.string() + " of the settings file, kept while another "
                                            "process had it open for writing, holds what that process wrote after the "
                                            "program read it, which may be the keep period you meant; look at it, then "
                                            "remove it or choose a keep period in Settings → Privacy & Data → \"Keep my "
                                            "data for\" to resume deleting old days"),
              1)
        << said;
}

// With no keep period stored, a copy kept for a writer that wrote nothing into it (its writer done) holds back no
// deletion: the default acts once it has held ten minutes.
TEST(RetentionProcessTest, ACopyKeptForAWriterThatWroteNothingLetsTheDefaultAct) {
    const UserZone& zone = tokyo;
    const PlantedHome home(settingsMadeAt(zone, localDateBefore(zone, 300), QTime(12, 0)));
    const fs::path oldDay = home.plant(keyOf(localDateBefore(zone, 200)));
    const std::string read = readAll(home.file);
    const fs::path kept = home.file.string() + ".kept";
    writeAll(kept, read);
    ASSERT_TRUE(WriterCopies(home.support).remember(WriterCopy::of(kept, home.file, FileSystem::real().identify(kept).value(), read)));
    std::string said = launchUntilRetention(home, zone);
    EXPECT_TRUE(fs::exists(oldDay)) << said;
    EXPECT_EQ(countLinesStartingWith(said, keepingAll + "no keep period read at an earlier launch is known, and this one read none "
                                            "stored (the default, 90 days,"),
              1)
        << said;
    said = launchUntilRetention(home, zone, [] {}, tenMinutesOnS);
    EXPECT_FALSE(fs::exists(oldDay)) << said;
    EXPECT_EQ(said.find(keepingAll), std::string::npos) << said;
}

// With no keep period stored, the default deletes only the days of the settings' local date or later: settings made
// 200 days ago at 08:00 in Tokyo (the day before in UTC) and at 20:30 in New York (the day after in UTC) keep the
// local day before and, at a launch ten minutes after the first, delete the day itself, saying which days they keep.
// The user moving from Tokyo to New York between the launches changes neither: the day before stays, though the
// settings' date read in New York is a day earlier.
TEST(RetentionProcessTest, TheDefaultKeepPeriodKeepsTheDaysBeforeTheSettingsLocalDate) {
    struct Case {
        const UserZone& zone;
        QTime made;
        const UserZone& later;
    };
    for (const Case& c : {Case{tokyo, QTime(8, 0), tokyo}, Case{newYork, QTime(20, 30), newYork},
                          Case{tokyo, QTime(8, 0), newYork}}) {
        SCOPED_TRACE(std::string(c.zone.name) + " then " + c.later.name);
        const QDate madeOn = localDateBefore(c.zone, 200);
        const PlantedHome home(settingsMadeAt(c.zone, madeOn, c.made));
        const fs::path dayBefore = home.plant(keyOf(madeOn.addDays(-1)));
        const fs::path dayMade = home.plant(keyOf(madeOn));
        const std::string day = keyOf(madeOn).text();
        const std::string heldBack = "OSTREL: keeping the days before " + day + " for now — they are older than the "
                                     "settings, made " + day + ", so the keep period they were kept under is not "
                                     "known; choose one in Settings → Privacy & Data → \"Keep my data for\" to resume "
                                     "deleting old days";
        std::string said = launchUntilRetention(home, c.zone);
        EXPECT_TRUE(fs::exists(dayBefore)) << said;
        EXPECT_TRUE(fs::exists(dayMade)) << said;
        EXPECT_EQ(countLinesStartingWith(said, keepingAll), 1) << said;
        said = launchUntilRetention(home, c.later, [] {}, tenMinutesOnS);
        EXPECT_TRUE(fs::exists(dayBefore)) << said;
        EXPECT_FALSE(fs::exists(dayMade)) << said;
        EXPECT_EQ(countLines(said, heldBack), 1) << said;
        EXPECT_EQ(said.find("changed"), std::string::npos) << said;
    }
}

}  // namespace
}  // namespace ostrel::test
