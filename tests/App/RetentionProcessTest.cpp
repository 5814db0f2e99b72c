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

// Runs the program in `home` and `zone` until it has said what came of its deletion of old days, then ends it on
// SIGTERM; returns what it said. `started` runs once the program is started, before the wait.
std::string launchUntilRetention(const PlantedHome& home, const UserZone& zone,
                                 const std::function<void()>& started = [] {}) {
    AppProcess app(home.dir.path());
    app.env.insert("TZ", zone.tz());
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

// A keep period changed by hand from keep all to 30 days: the first launch after the change keeps every day and says
// what changed; the next deletes by it.
TEST(RetentionProcessTest, AKeepPeriodChangedByHandDeletesFromTheLaunchAfterTheOneThatReadIt) {
    const UserZone& zone = newYork;
    const PlantedHome home("[General]\nostrel.onboardingCompleted=true\nostrel.retention=forever\n");
    const fs::path oldDay = home.plant(keyOf(localDateBefore(zone, 200)));
    std::string said = launchUntilRetention(home, zone);
    EXPECT_EQ(countLines(said, keepingAll + "no keep period read at an earlier launch is known, and this one read "
                                            "forever (Keep all); old days are deleted by it from the next launch if "
                                            "it stays so, or at once when a keep period is chosen in Settings → "
                                            "Privacy & Data → \"Keep my data for\""),
              1)
        << said;

    std::string text = readAll(home.file);
    const std::string forever = "ostrel.retention=forever\n";
    ASSERT_NE(text.find(forever), std::string::npos) << text;
    writeAll(home.file, text.replace(text.find(forever), forever.size(), "ostrel.retention=d30\n"));
    said = launchUntilRetention(home, zone);
    EXPECT_TRUE(fs::exists(oldDay)) << said;
    EXPECT_EQ(countLines(said, keepingAll + "the keep period changed since it was last read or chosen, from forever "
                                            "(Keep all) to d30 (30 d); old days are deleted by it from the next "
                                            "launch if it stays so, or at once when a keep period is chosen in "
                                            "Settings → Privacy & Data → \"Keep my data for\""),
              1)
        << said;

    said = launchUntilRetention(home, zone);
    EXPECT_FALSE(fs::exists(oldDay)) << said;
    EXPECT_EQ(said.find(keepingAll), std::string::npos) << said;
}

// With no keep period stored, the default deletes only the days of the settings' local date or later: settings made
// 200 days ago at 08:00 in Tokyo (the day before in UTC) and at 20:30 in New York (the day after in UTC) keep the
// local day before and, from the second launch, delete the day itself, saying which days they keep.
TEST(RetentionProcessTest, TheDefaultKeepPeriodKeepsTheDaysBeforeTheSettingsLocalDate) {
    struct Case {
        const UserZone& zone;
        QTime made;
    };
    for (const Case& c : {Case{tokyo, QTime(8, 0)}, Case{newYork, QTime(20, 30)}}) {
        SCOPED_TRACE(c.zone.name);
        const QDate madeOn = localDateBefore(c.zone, 200);
        const PlantedHome home(settingsMadeAt(c.zone, madeOn, c.made));
        const fs::path dayBefore = home.plant(keyOf(madeOn.addDays(-1)));
        const fs::path dayMade = home.plant(keyOf(madeOn));
        const std::string day = keyOf(madeOn).text();
        const std::string heldBack = "OSTREL: keeping the days before " + day + " for now — they are older than the "
                                     "settings, made " + day + ", so the keep period they were kept under is not "
                                     "known; choose one in Settings → Privacy & Data → \"Keep my data for\" to resume "
                                     "deleting old days";
        for (int launch = 1; launch <= 2; ++launch) {
            SCOPED_TRACE(launch);
            const std::string said = launchUntilRetention(home, c.zone);
            EXPECT_TRUE(fs::exists(dayBefore)) << said;
            EXPECT_EQ(fs::exists(dayMade), launch == 1) << said;
            EXPECT_EQ(countLines(said, heldBack), launch == 1 ? 0 : 1) << said;
        }
    }
}

}  // namespace
}  // namespace ostrel::test
